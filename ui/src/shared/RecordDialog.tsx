// The dialog that edits one record (or makes a new one). Every opening is a dialog of its own: its form
// is made when it opens, filled from the record opened (or the empty values of a new one), and its save
// is handed that record. A form kept by the page between openings keeps what the last opening held:
// antd fills a form's initial values under the values it already has, so the second 编辑 showed the
// first row and saved over the second.
import { Form, Modal, type FormInstance, type FormProps, type ModalProps } from "antd";
import { useCallback, useEffect, useState, type MutableRefObject, type ReactNode } from "react";

export interface RecordDialogState<R> {
  open: boolean;
  /** The record being edited; null for a new one. */
  record: R | null;
  /** Counts the openings: the dialog's key, so each opening gets a form of its own. */
  seq: number;
}

export interface RecordDialogControl<R> extends RecordDialogState<R> {
  openNew: () => void;
  openEdit: (record: R) => void;
  /** Closes; the record stays until the next opening, so the title does not change while the dialog fades. */
  close: () => void;
}

export function useRecordDialog<R>(): RecordDialogControl<R> {
  const [state, setState] = useState<RecordDialogState<R>>({ open: false, record: null, seq: 0 });
  const openNew = useCallback(() => setState((s) => ({ open: true, record: null, seq: s.seq + 1 })), []);
  const openEdit = useCallback((record: R) => setState((s) => ({ open: true, record, seq: s.seq + 1 })), []);
  const close = useCallback(() => setState((s) => ({ ...s, open: false })), []);
  return { ...state, openNew, openEdit, close };
}

export interface RecordFormDialogProps<R, V> {
  /** Give it `key={dialog.seq}`: a new opening must be a new dialog. */
  dialog: RecordDialogState<R> & { close: () => void };
  title: (record: R | null) => ReactNode;
  /** The form's values for the record opened (null: a new record, every field empty or at its default). */
  values: (record: R | null) => V;
  /** Saves what the form holds to the record opened; true closes the dialog. */
  onSave: (values: V, record: R | null) => Promise<boolean>;
  children: ReactNode | ((form: FormInstance<V>, record: R | null) => ReactNode);
  width?: number;
  okText?: string;
  formProps?: Omit<FormProps<V>, "form" | "initialValues" | "children">;
  modalProps?: Omit<ModalProps, "open" | "title" | "onOk" | "onCancel" | "children" | "confirmLoading">;
  /** The form's data-doc mark (for the guide and the tests). */
  dataDoc?: string;
  /** Points at this opening's form while it is open (for a page's file drop); null once it is gone. */
  formRef?: MutableRefObject<FormInstance<V> | null>;
}

export function RecordFormDialog<R, V extends object>(p: RecordFormDialogProps<R, V>) {
  const [form] = Form.useForm<V>();
  // Taken once, when this opening begins.
  const [record] = useState<R | null>(() => p.dialog.record);
  const [initial] = useState<V>(() => p.values(record));
  const [saving, setSaving] = useState(false);
  const { formRef } = p;
  useEffect(() => {
    if (!formRef) return;
    formRef.current = form;
    return () => {
      if (formRef.current === form) formRef.current = null;
    };
  }, [form, formRef]);

  const save = async () => {
    if (saving) return;
    const values = await form.validateFields().catch(() => null);
    if (!values) return;
    setSaving(true);
    let done = false;
    try {
      done = await p.onSave(values, record);
    } finally {
      setSaving(false);
    }
    if (done) p.dialog.close();
  };

  return (
    <Modal
      maskClosable={false}
      okText={p.okText ?? "保存"}
      cancelText="取消"
      width={p.width}
      destroyOnHidden
      {...p.modalProps}
      open={p.dialog.open}
      title={p.title(record)}
      confirmLoading={saving}
      onOk={() => void save()}
      onCancel={p.dialog.close}
    >
      <Form<V> layout="vertical" {...p.formProps} data-doc={p.dataDoc} form={form} initialValues={initial}>
        {typeof p.children === "function" ? p.children(form, record) : p.children}
      </Form>
    </Modal>
  );
}
