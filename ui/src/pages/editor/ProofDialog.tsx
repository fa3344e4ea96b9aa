// "插入证明材料": scanned licences, certificates and contracts from the company library.
import type { Editor } from "@tiptap/core";
import { Alert, App, Button, Checkbox, Modal, Tag, Typography } from "antd";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router-dom";
import { bidApi, refusalText } from "../../api";

interface Candidate {
  key: string;
  kind: string;
  title: string;
  available: boolean;
  recommended: boolean;
  note: string;
}
const KIND: Record<string, string> = { license: "营业执照", cert: "证书", perf: "业绩", finance: "财务", staff: "人员证件" };

export function ProofDialog({ open, onClose, editor, projectId }: { open: boolean; onClose: () => void; editor: Editor | null; projectId: number | null }) {
  const { message } = App.useApp();
  const navigate = useNavigate();
  const [list, setList] = useState<Candidate[] | null>(null);
  const [checked, setChecked] = useState<Set<string>>(new Set());
  const [busy, setBusy] = useState(false);
  const [warnings, setWarnings] = useState<string[]>([]);

  useEffect(() => {
    if (!open || projectId === null) return;
    setList(null);
    setWarnings([]);
    bidApi
      .proofCandidates(projectId)
      .then((c) => {
        const rows = (c as Candidate[]) ?? [];
        setList(rows);
        setChecked(new Set(rows.filter((r) => r.available && r.recommended).map((r) => r.key)));
      })
      .catch((e) => {
        setList([]);
        message.error(`加载证明材料失败：${refusalText(e)}`);
      });
  }, [open, projectId, message]);

  const build = async () => {
    if (!editor || projectId === null) return;
    setBusy(true);
    try {
      const r = (await bidApi.proofBuild(projectId, [...checked])) as { html: string; images: number; warnings: string[] };
      if (r.images > 0) {
        editor.chain().focus().insertContent(r.html).run();
        message.success(`已插入 ${r.images} 张扫描件`);
      }
      setWarnings(r.warnings ?? []);
      if (!r.warnings?.length) onClose();
    } catch (e) {
      message.error(`生成证明材料失败：${refusalText(e)}`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      title="插入证明材料"
      open={open}
      width={620}
      maskClosable={false}
      onCancel={onClose}
      footer={[
        <Button key="c" onClick={onClose}>关闭</Button>,
        <Button key="i" type="primary" loading={busy} disabled={checked.size === 0} onClick={build}>{`插入到光标处（${checked.size}）`}</Button>,
      ]}
    >
      {list && list.length === 0 ? (
        <div>
          <Typography.Paragraph>这个项目的投标人还没有录入资料</Typography.Paragraph>
          <Button onClick={() => navigate("/company/profile", { state: { projectId } })}>去企业信息库录入</Button>
        </div>
      ) : (
        <div style={{ maxHeight: 384, overflow: "auto" }} data-testid="proof-list">
          {(list ?? []).map((c) => (
            <div key={c.key} style={{ display: "flex", justifyContent: "space-between", padding: "2px 0" }}>
              <Checkbox
                disabled={!c.available}
                checked={checked.has(c.key)}
                onChange={(e) => {
                  const next = new Set(checked);
                  if (e.target.checked) next.add(c.key);
                  else next.delete(c.key);
                  setChecked(next);
                }}
              >
                <Tag>{KIND[c.kind] ?? c.kind}</Tag>
                {c.title}
              </Checkbox>
              <Typography.Text type="secondary">{c.note || (c.recommended ? "资格要求用到" : "")}</Typography.Text>
            </div>
          ))}
        </div>
      )}
      {warnings.length > 0 && (
        <Alert type="warning" style={{ marginTop: 8 }} message="这些材料没能排进去" description={<ul style={{ margin: 0, paddingLeft: 18 }}>{warnings.map((w, i) => <li key={i}>{w}</li>)}</ul>} />
      )}
    </Modal>
  );
}
