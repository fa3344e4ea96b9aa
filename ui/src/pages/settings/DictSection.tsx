// The user dictionaries: entries of a key and a display value, by type.
import { DeleteOutlined, EditOutlined, PlusOutlined } from "@ant-design/icons";
import { App, AutoComplete, Button, Card, Form, Input, InputNumber, Space, Switch, Table, Tag } from "antd";
import { useCallback, useEffect, useState } from "react";
import { systemApi } from "../../api";
import { RecordFormDialog, useRecordDialog } from "../../shared/RecordDialog";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useMounted } from "../../useMounted";
import { dictInput, dictTypes, newDictSort, type DictEntry, type DictForm } from "./localLogic";

export function DictSection() {
  const { message, modal } = App.useApp();
  const mounted = useMounted();
  const guard = useGuardedCall();
  const saving = useGuardedCall();
  const [rows, setRows] = useState<DictEntry[]>([]);
  const editing = useRecordDialog<DictEntry>();

  const reload = useCallback(async () => {
    const r = await guard.run(() => systemApi.dictList(null) as Promise<unknown>, { errorPrefix: "加载字典失败" });
    if (r && mounted.current) setRows(r as DictEntry[]);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    reload();
  }, [reload]);

  const valuesOf = (r: DictEntry | null): DictForm =>
    r
      ? { dictType: r.dictType, dictKey: r.dictKey, dictValue: r.dictValue, sortOrder: r.sortOrder, enabled: r.enabled === 1 }
      : { dictType: "", dictKey: "", dictValue: "", sortOrder: newDictSort(rows.length), enabled: true };
  const submit = async (values: DictForm, target: DictEntry | null) => {
    const input = dictInput(values);
    const ok = await saving.run(
      async () => {
        if (target) await systemApi.dictUpdate(target.id, input);
        else await systemApi.dictCreate(input);
        return true;
      },
      { errorPrefix: "保存失败" },
    );
    if (!ok) return false;
    message.success(target ? "已更新" : "已新增");
    reload();
    return true;
  };
  const remove = (r: DictEntry) =>
    modal.confirm({
      title: `删除字典项「${r.dictType} · ${r.dictKey}」？`,
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        const ok = await guard.run(() => systemApi.dictDelete(r.id).then(() => true), { errorPrefix: "删除失败" });
        if (ok) {
          message.success("已删除");
          reload();
        }
      },
    });

  return (
    <Card
      size="small"
      title="数据字典"
      data-doc="dict-card"
      extra={
        <Button size="small" icon={<PlusOutlined />} onClick={editing.openNew} data-doc="dict-add">
          新增项
        </Button>
      }
    >
      <Table<DictEntry>
        size="small"
        rowKey="id"
        pagination={false}
        scroll={{ y: 320 }}
        loading={guard.loading}
        dataSource={rows}
        columns={[
          { title: "分类", dataIndex: "dictType", width: 110 },
          { title: "键", dataIndex: "dictKey", width: 120 },
          { title: "值", dataIndex: "dictValue", ellipsis: true },
          { title: "排序", dataIndex: "sortOrder", width: 64, align: "right" },
          {
            title: "启用",
            dataIndex: "enabled",
            width: 70,
            render: (v: number) => (v === 1 ? <Tag color="green">启用</Tag> : <Tag>停用</Tag>),
          },
          {
            title: "操作",
            width: 90,
            align: "center",
            render: (_: unknown, r) => (
              <Space size={4}>
                <Button size="small" type="text" icon={<EditOutlined />} onClick={() => editing.openEdit(r)} aria-label="编辑" />
                <Button size="small" type="text" danger icon={<DeleteOutlined />} onClick={() => remove(r)} aria-label="删除" />
              </Space>
            ),
          },
        ]}
      />
      <RecordFormDialog<DictEntry, DictForm>
        key={editing.seq}
        dialog={editing}
        title={(r) => (r ? "编辑字典项" : "新增字典项")}
        width={460}
        values={valuesOf}
        onSave={submit}
        dataDoc="dict-form"
      >
        <Form.Item name="dictType" label="分类" rules={[{ required: true, message: "请输入或选择分类" }]}>
          <AutoComplete
            options={dictTypes(rows).map((t) => ({ value: t }))}
            placeholder="如 招标类型 / 偏离类型，可新建"
            filterOption={(input, o) => String(o?.value ?? "").includes(input)}
          />
        </Form.Item>
        <Form.Item name="dictKey" label="键" rules={[{ required: true, message: "请输入键" }]}>
          <Input placeholder="如 货物" />
        </Form.Item>
        <Form.Item name="dictValue" label="值（留空同键）">
          <Input placeholder="展示值，留空则同键" />
        </Form.Item>
        <Form.Item name="sortOrder" label="排序号">
          <InputNumber min={0} max={9999} precision={0} style={{ width: "100%" }} />
        </Form.Item>
        <Form.Item name="enabled" label="启用" valuePropName="checked">
          <Switch />
        </Form.Item>
      </RecordFormDialog>
    </Card>
  );
}
