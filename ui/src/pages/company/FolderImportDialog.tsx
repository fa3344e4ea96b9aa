// Imports a company folder sorted by the back end into licence, certificates,
// staff papers, performance and finance, after the user checks the sorting.
import { Alert, App, Checkbox, Input, Modal, Select, Space, Table, Tag, Typography } from "antd";
import { useState } from "react";
import { companyApi, refusalText } from "../../api";
import { FOLDER_CATEGORIES, folderCountTags, folderImportSummary, folderPicks, sortFolderItems, type FolderImportResult, type FolderItem, type FolderTarget } from "./logic";

export function FolderImportDialog(props: {
  companyId: number;
  dir: string;
  items: FolderItem[];
  note?: string | null;
  onClose: () => void;
  onImported: () => void;
}) {
  const { companyId, dir, note, onClose, onImported } = props;
  const { message } = App.useApp();
  const [items, setItems] = useState<FolderItem[]>(() =>
    sortFolderItems(props.items.map((i) => ({ ...i, person: i.person ?? "", role: i.role ?? "", title: i.title ?? "", note: i.note ?? "" }))),
  );
  const [importing, setImporting] = useState(false);
  const picks = folderPicks(items);
  const edit = (rel: string, patch: Partial<FolderItem>) => setItems((l) => l.map((i) => (i.rel === rel ? { ...i, ...patch } : i)));

  const doImport = async () => {
    setImporting(true);
    try {
      const r = (await companyApi.folderImport(companyId, dir, picks)) as unknown as FolderImportResult;
      const s = folderImportSummary({ ...r, failed: r?.failed ?? [] });
      message.success(s.text);
      if (s.warning) message.warning(s.warning);
      onImported();
    } catch (e) {
      message.error(`导入失败：${refusalText(e)}`);
      setImporting(false);
    }
  };

  return (
    <Modal
      open
      title="导入企业资料文件夹"
      width={1100}
      okText={`导入 ${picks.length} 份资料`}
      cancelText="取消"
      okButtonProps={{ disabled: picks.length === 0 }}
      confirmLoading={importing}
      onOk={doImport}
      onCancel={() => !importing && onClose()}
      maskClosable={false}
    >
      <div data-doc="folder-import">
        <Typography.Text type="secondary" style={{ fontSize: 12 }}>
          {dir}
        </Typography.Text>
        {note && <Alert type="warning" showIcon message={note} style={{ margin: "8px 0" }} />}
        <Alert
          type="info"
          showIcon
          style={{ margin: "8px 0" }}
          message="按文件夹和文件名自动归类，请核对后导入"
          description="人员按姓名归并（已有的人不会重复建），证件挂在人名下；文件会复制进软件，原文件夹移走也不影响。业绩的金额、日期和证书编号、有效期导入后请在对应页签补上。"
        />
        <Space wrap style={{ marginBottom: 8 }}>
          {folderCountTags(items).map((t) => (
            <Tag key={t.text} color={t.color}>
              {t.text}
            </Tag>
          ))}
        </Space>
        <Table<FolderItem>
          rowKey="rel"
          size="small"
          pagination={false}
          dataSource={items}
          scroll={{ y: 460 }}
          columns={[
            { title: "", key: "tick", width: 36, render: (_, r) => <Checkbox checked={r.checked} onChange={(e) => edit(r.rel, { checked: e.target.checked })} /> },
            { title: "文件", dataIndex: "rel", ellipsis: true },
            {
              title: "类别",
              key: "target",
              width: 120,
              render: (_, r) => (
                <Select<FolderTarget>
                  size="small"
                  style={{ width: "100%" }}
                  value={r.target}
                  options={FOLDER_CATEGORIES.map((c) => ({ value: c.value, label: c.label }))}
                  onChange={(v) => edit(r.rel, { target: v, checked: v !== "unknown" })}
                />
              ),
            },
            {
              title: "姓名",
              key: "person",
              width: 90,
              render: (_, r) =>
                r.target === "staff" ? (
                  <Input size="small" status={r.person.trim() ? undefined : "error"} value={r.person} onChange={(e) => edit(r.rel, { person: e.target.value })} />
                ) : null,
            },
            {
              title: "岗位",
              key: "role",
              width: 110,
              render: (_, r) =>
                r.target === "staff" ? <Input size="small" placeholder="如 项目经理" value={r.role} onChange={(e) => edit(r.rel, { role: e.target.value })} /> : null,
            },
            { title: "名称 / 证件类别", key: "title", width: 200, render: (_, r) => <Input size="small" value={r.title} onChange={(e) => edit(r.rel, { title: e.target.value })} /> },
            {
              title: "说明",
              dataIndex: "note",
              width: 160,
              ellipsis: true,
              render: (v: string) => (
                <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                  {v}
                </Typography.Text>
              ),
            },
          ]}
        />
      </div>
    </Modal>
  );
}
