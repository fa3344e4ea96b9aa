// Reads chosen PDF pages as certificates on this machine, lets the user correct
// them and imports the ticked ones with their page images as scans.
import { Alert, Button, Checkbox, Input, Modal, Progress, Table, Tag, Tooltip, Typography } from "antd";
import { useEffect, useRef, useState } from "react";
import { companyApi, refusalText } from "../../api";
import { certImportItems, certRowsProblem, markCertResults, type CertReading, type CertRow } from "./logic";

export function CertPdfImportDialog(props: {
  companyId: number;
  path: string;
  pages: number[];
  existingNumbers: string[];
  onClose: () => void;
  onImported: (n: number) => void;
}) {
  const { companyId, path, pages, existingNumbers, onClose, onImported } = props;
  const [reading, setReading] = useState(true);
  const [progress, setProgress] = useState({ current: 0, total: pages.length });
  const [rows, setRows] = useState<CertRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [importing, setImporting] = useState(false);
  const closed = useRef(false);

  useEffect(() => {
    let gone = false;
    companyApi
      .certOcrPdf(path, pages, (m: unknown) => {
        const p = (m ?? {}) as { current?: number; total?: number };
        if (!gone) setProgress({ current: Number(p.current ?? 0), total: Number(p.total ?? pages.length) });
      })
      .then((r) => {
        if (gone) return;
        const list = (Array.isArray(r) ? r : ((r as { results?: unknown[] })?.results ?? [])) as CertReading[];
        setRows(markCertResults(existingNumbers, list));
      })
      .catch((e) => !gone && setError(refusalText(e)))
      .finally(() => !gone && setReading(false));
    return () => {
      gone = true;
      // Leaving in any state stops the reading on the back end.
      if (!closed.current) companyApi.certOcrCancel().catch(() => undefined);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const close = () => {
    closed.current = true;
    companyApi.certOcrCancel().catch(() => undefined);
    onClose();
  };

  const edit = (page: number, patch: Partial<CertRow>) => setRows((rs) => rs && rs.map((r) => (r.page === page ? { ...r, ...patch } : r)));
  const problem = rows ? certRowsProblem(rows) : null;
  const ticked = rows?.filter((r) => r.include).length ?? 0;

  const doImport = async () => {
    if (!rows) return;
    setImporting(true);
    setError(null);
    try {
      const made = await companyApi.certImportPdfPages(companyId, path, certImportItems(rows));
      closed.current = true;
      companyApi.certOcrCancel().catch(() => undefined);
      onImported(Array.isArray(made) ? made.length : ticked);
    } catch (e) {
      setError(refusalText(e));
      setImporting(false);
    }
  };

  const cell = (r: CertRow, key: "name" | "certNo" | "issuer" | "issueDate" | "expireDate", placeholder?: string) => (
    <Input size="small" value={r[key]} placeholder={placeholder} disabled={!r.include} onChange={(e) => edit(r.page, { [key]: e.target.value })} />
  );

  const total = Math.max(progress.total, 1);
  const footer = reading
    ? [
        <Button key="stop" onClick={close}>
          停止识别
        </Button>,
      ]
    : rows === null
      ? [
          <Button key="close" onClick={close}>
            关闭
          </Button>,
        ]
      : [
          <Button key="cancel" disabled={importing} onClick={close}>
            取消
          </Button>,
          <Button key="ok" type="primary" loading={importing} disabled={ticked === 0 || problem !== null} onClick={doImport} data-doc="cert-import-ok">
            导入 {ticked} 条
          </Button>,
        ];

  return (
    <Modal open title="从 PDF 导入证书" width={1100} maskClosable={false} closable={!importing} onCancel={() => !importing && close()} footer={footer}>
      <div data-doc="cert-pdf-import">
        {reading && (
          <>
            <Typography.Paragraph>
              正在本机识别第 {Math.min(progress.current + 1, progress.total)} / {progress.total} 页，识别在本机完成，不联网、不收费。
            </Typography.Paragraph>
            <Progress percent={Math.floor((progress.current * 100) / total)} />
          </>
        )}
        {error && <Alert type="error" showIcon message={error} style={{ marginBottom: 8 }} />}
        {rows && (
          <>
            <Alert
              type="info"
              showIcon
              message="识别结果可能有错字，请逐条核对后再导入"
              description="默认只勾选识别出名称或编号、且编号不重复的页；把鼠标放在页码上可以看这一页识别出的全部文字。导入后，这一页的图片会作为证书扫描件保存。"
              style={{ marginBottom: 8 }}
            />
            {problem && <Alert type="warning" showIcon message={problem} style={{ marginBottom: 8 }} />}
            <Table<CertRow>
              rowKey="page"
              size="small"
              pagination={false}
              dataSource={rows}
              scroll={{ y: "55vh" }}
              columns={[
                {
                  title: "导入",
                  key: "include",
                  width: 56,
                  render: (_, r) => <Checkbox checked={r.include} onChange={(e) => edit(r.page, { include: e.target.checked })} />,
                },
                {
                  title: "页",
                  key: "page",
                  width: 64,
                  render: (_, r) =>
                    r.error ? (
                      <Tooltip title={r.error}>
                        <span style={{ color: "red" }}>第 {r.page} 页</span>
                      </Tooltip>
                    ) : (
                      <Tooltip
                        title={<div style={{ maxHeight: 320, overflowY: "auto", whiteSpace: "pre-wrap" }}>{r.text || "（这一页没识别出文字）"}</div>}
                      >
                        <span style={{ textDecoration: "underline dotted" }}>第 {r.page} 页</span>
                      </Tooltip>
                    ),
                },
                { title: "证书名称", key: "name", render: (_, r) => cell(r, "name", "必填") },
                {
                  title: "编号",
                  key: "certNo",
                  width: 190,
                  render: (_, r) => (
                    <>
                      {cell(r, "certNo")}
                      {r.duplicate && <Tag color="orange">已有同编号</Tag>}
                    </>
                  ),
                },
                { title: "发证机构", key: "issuer", width: 190, render: (_, r) => cell(r, "issuer") },
                { title: "发证日期", key: "issueDate", width: 120, render: (_, r) => cell(r, "issueDate", "2024-01-31") },
                { title: "有效期至", key: "expireDate", width: 120, render: (_, r) => cell(r, "expireDate", "2024-01-31") },
              ]}
            />
          </>
        )}
      </div>
    </Modal>
  );
}
