// The certificates of a company with their expiry state, editor and PDF import entry.
import { FilePdfOutlined, PlusOutlined } from "@ant-design/icons";
import { Alert, App, Button, Col, DatePicker, Form, Input, Row, Space, Table, Tag, Typography } from "antd";
import { companyApi, type Cert } from "../../api";
import { RecordFormDialog, useRecordDialog } from "../../shared/RecordDialog";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useMounted } from "../../useMounted";
import { FilePathField } from "./FilePathField";
import { daysLeft, expiryCounts, expiryState, formValueOut, localDay } from "./logic";
import { dash } from "./RecordListTab";

export const SCAN_EXTS = ["jpg", "jpeg", "png", "pdf"] as const;

function StatusTag({ expire }: { expire: string | null | undefined }) {
  const d = daysLeft(expire);
  switch (expiryState(d)) {
    case "none":
      return <Typography.Text type="secondary">—</Typography.Text>;
    case "expired":
      return <Tag color="red">已过期</Tag>;
    case "soon":
      return <Tag color="orange">{d} 天后到期</Tag>;
    default:
      return <Tag color="green">有效</Tag>;
  }
}

export function CertTab(props: { companyId: number; certs: Cert[]; reload: () => void; onImportPdf: () => void }) {
  const { companyId, certs, reload, onImportPdf } = props;
  const { message, modal } = App.useApp();
  const guard = useGuardedCall();
  const mounted = useMounted();
  const editing = useRecordDialog<Cert>();
  const { expired, soon } = expiryCounts(certs.map((c) => c.expireDate));

  const save = async (v: Record<string, unknown>, target: Cert | null) => {
    const input = {
      name: formValueOut("text", v.name),
      certNo: formValueOut("text", v.certNo),
      issuer: formValueOut("text", v.issuer),
      issueDate: formValueOut("date", v.issueDate),
      expireDate: formValueOut("date", v.expireDate),
      imagePath: formValueOut("text", v.imagePath),
    };
    const ok = await guard.run(
      () => (target ? companyApi.certUpdate(target.id, input) : companyApi.certCreate(companyId, input)).then(() => true),
      { errorPrefix: "保存证书失败" },
    );
    if (!ok || !mounted.current) return false;
    message.success(target ? "已更新" : "已新建");
    reload();
    return true;
  };

  const remove = (c: Cert) =>
    modal.confirm({
      title: `删除证书「${c.name}」？`,
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        const ok = await guard.run(() => companyApi.certDelete(c.id).then(() => true), { errorPrefix: "删除失败" });
        if (!ok) return;
        message.success("已删除");
        reload();
      },
    });

  return (
    <div data-doc="cert-tab">
      {(expired > 0 || soon > 0) && (
        <Alert
          type={expired > 0 ? "error" : "warning"}
          showIcon
          style={{ marginBottom: 12 }}
          message={`证件到期提醒：${expired} 张已过期 · ${soon} 张将在 30 天内到期`}
          description="请及时更新证书，避免影响投标资格。"
          data-doc="cert-expiry-alert"
        />
      )}
      <Space style={{ marginBottom: 12 }}>
        <Button type="primary" icon={<PlusOutlined />} onClick={editing.openNew}>
          新增证书
        </Button>
        <Button icon={<FilePdfOutlined />} onClick={onImportPdf} data-doc="cert-import-pdf">
          从 PDF 批量导入
        </Button>
      </Space>
      <Table<Cert>
        rowKey="id"
        size="small"
        pagination={false}
        dataSource={certs}
        columns={[
          { title: "证书名称", dataIndex: "name", render: (v: string) => <span style={{ fontWeight: 500 }}>{v}</span> },
          { title: "编号", dataIndex: "certNo", render: dash },
          { title: "发证机构", dataIndex: "issuer", render: dash },
          { title: "发证日期", dataIndex: "issueDate", width: 120, render: dash },
          { title: "有效期至", dataIndex: "expireDate", width: 120, render: dash },
          { title: "状态", key: "state", width: 110, render: (_, c) => <StatusTag expire={c.expireDate} /> },
          {
            title: "操作",
            key: "ops",
            width: 120,
            render: (_, c) => (
              <Space size={4}>
                <Typography.Link onClick={() => editing.openEdit(c)}>编辑</Typography.Link>
                <Typography.Link type="danger" onClick={() => remove(c)}>
                  删除
                </Typography.Link>
              </Space>
            ),
          },
        ]}
      />
      <RecordFormDialog<Cert, Record<string, unknown>>
        key={editing.seq}
        dialog={editing}
        title={(c) => (c ? "编辑证书" : "新增证书")}
        values={(c) =>
          c
            ? { name: c.name ?? "", certNo: c.certNo ?? "", issuer: c.issuer ?? "", issueDate: localDay(c.issueDate), expireDate: localDay(c.expireDate), imagePath: c.imagePath ?? "" }
            : { name: "", certNo: "", issuer: "", issueDate: null, expireDate: null, imagePath: "" }
        }
        onSave={save}
      >
        <Form.Item name="name" label="证书名称" rules={[{ required: true, message: "请输入证书名称" }]}>
          <Input placeholder="如：建筑业企业资质证书" />
        </Form.Item>
        <Row gutter={12}>
          <Col span={12}>
            <Form.Item name="certNo" label="证书编号">
              <Input />
            </Form.Item>
          </Col>
          <Col span={12}>
            <Form.Item name="issuer" label="发证机构">
              <Input />
            </Form.Item>
          </Col>
          <Col span={12}>
            <Form.Item name="issueDate" label="发证日期">
              <DatePicker style={{ width: "100%" }} />
            </Form.Item>
          </Col>
          <Col span={12}>
            <Form.Item name="expireDate" label="有效期至">
              <DatePicker style={{ width: "100%" }} />
            </Form.Item>
          </Col>
        </Row>
        <Form.Item name="imagePath" label="扫描件（资格标里要整页插入的那张）">
          <FilePathField accept={SCAN_EXTS} itemName="证书扫描件" />
        </Form.Item>
      </RecordFormDialog>
    </div>
  );
}
