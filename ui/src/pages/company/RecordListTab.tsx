// One list editor for the performance, staff and finance records of a company.
import { PlusOutlined } from "@ant-design/icons";
import { App, Button, Col, DatePicker, Form, Input, InputNumber, Row, Select, Space, Table, Typography } from "antd";
import type { ColumnsType } from "antd/es/table";
import dayjs from "dayjs";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { isDesktop } from "../../api";
import { RecordFormDialog, useRecordDialog } from "../../shared/RecordDialog";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useMounted } from "../../useMounted";
import { FilePathField } from "./FilePathField";
import { formValueOut, localDay } from "./logic";

export type Rec = Record<string, unknown> & { id: number };

export interface FieldSpec {
  name: string;
  label: string;
  kind?: "text" | "number" | "date" | "textarea" | "select" | "file" | "custom";
  span?: number;
  required?: boolean;
  placeholder?: string;
  options?: Array<{ value: string; label: string }>;
  accept?: readonly string[];
  initial?: unknown;
  render?: () => ReactNode;
}

export interface RecordCommands {
  list(companyId: number): Promise<unknown>;
  create(companyId: number, input: Record<string, unknown>): Promise<unknown>;
  update(id: number, input: Record<string, unknown>): Promise<unknown>;
  remove(id: number): Promise<unknown>;
}

function fieldInput(f: FieldSpec): ReactNode {
  switch (f.kind) {
    case "number":
      return <InputNumber style={{ width: "100%" }} placeholder={f.placeholder} />;
    case "date":
      return <DatePicker style={{ width: "100%" }} />;
    case "textarea":
      return <Input.TextArea rows={2} placeholder={f.placeholder} />;
    case "select":
      return <Select options={f.options} placeholder={f.placeholder} allowClear />;
    case "file":
      return <FilePathField accept={f.accept} itemName={f.label} placeholder={f.placeholder} />;
    case "custom":
      return f.render?.();
    default:
      return <Input placeholder={f.placeholder} />;
  }
}

export function RecordListTab(props: {
  itemName: string;
  companyId: number;
  commands: RecordCommands;
  columns: ColumnsType<Rec>;
  fields: FieldSpec[];
  dataDoc?: string;
}) {
  const { itemName, companyId, commands, columns, fields, dataDoc } = props;
  const { message, modal } = App.useApp();
  const guard = useGuardedCall();
  const saving = useGuardedCall();
  const mounted = useMounted();
  const [rows, setRows] = useState<Rec[]>([]);
  const editing = useRecordDialog<Rec>();

  const load = useCallback(async () => {
    if (!isDesktop()) return;
    const r = (await guard.run(() => commands.list(companyId), { errorPrefix: "加载失败" })) as Rec[] | undefined;
    if (r && mounted.current) setRows(r);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [companyId]);
  useEffect(() => {
    load();
  }, [load]);

  const valuesOf = (r: Rec | null) => {
    const values: Record<string, unknown> = {};
    for (const f of fields) {
      const v = r === null ? f.initial : r[f.name];
      values[f.name] = f.kind === "date" ? localDay(v as string) : v ?? (f.kind === "number" ? null : undefined);
    }
    return values;
  };

  const save = async (values: Record<string, unknown>, target: Rec | null) => {
    const input: Record<string, unknown> = {};
    for (const f of fields) input[f.name] = formValueOut(f.kind ?? "text", values[f.name]);
    const ok = await saving.run(
      () => (target ? commands.update(target.id, input) : commands.create(companyId, input)).then(() => true),
      { errorPrefix: "保存失败" },
    );
    if (!ok || !mounted.current) return false;
    message.success(target ? "已更新" : "已新建");
    load();
    return true;
  };

  const remove = (r: Rec) =>
    modal.confirm({
      title: `删除该${itemName}？`,
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        const ok = await guard.run(() => commands.remove(r.id).then(() => true), { errorPrefix: "删除失败" });
        if (!ok) return;
        message.success("已删除");
        load();
      },
    });

  const all: ColumnsType<Rec> = [
    ...columns,
    {
      title: "操作",
      key: "ops",
      width: 120,
      render: (_: unknown, r: Rec) => (
        <Space size={4}>
          <Typography.Link onClick={() => editing.openEdit(r)}>编辑</Typography.Link>
          <Typography.Link type="danger" onClick={() => remove(r)}>
            删除
          </Typography.Link>
        </Space>
      ),
    },
  ];

  return (
    <div data-doc={dataDoc}>
      <Button type="primary" icon={<PlusOutlined />} style={{ marginBottom: 12 }} onClick={editing.openNew}>
        新增{itemName}
      </Button>
      <Table<Rec> rowKey="id" size="small" pagination={false} columns={all} dataSource={rows} loading={guard.loading} />
      <RecordFormDialog<Rec, Record<string, unknown>>
        key={editing.seq}
        dialog={editing}
        title={(r) => `${r ? "编辑" : "新增"}${itemName}`}
        width={600}
        values={valuesOf}
        onSave={save}
      >
        <Row gutter={12}>
          {fields.map((f) => (
            <Col span={f.span ?? 12} key={f.name}>
              <Form.Item name={f.name} label={f.label} rules={f.required ? [{ required: true, message: `请输入${f.label}` }] : undefined}>
                {fieldInput(f)}
              </Form.Item>
            </Col>
          ))}
        </Row>
      </RecordFormDialog>
    </div>
  );
}

/** An empty cell as "—". */
export const dash = (v: unknown) => (v === null || v === undefined || v === "" ? "—" : String(v));
export const dateText = (v: unknown) => (v ? dayjs(String(v), "YYYY-MM-DD").format("YYYY-MM-DD") : "—");
