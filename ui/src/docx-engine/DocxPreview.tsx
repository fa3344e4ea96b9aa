// The paged preview of a bid document: the .docx the Word export would write,
// laid out by the front end's own engine.
import { Alert, Space, Spin, Tag, Tooltip, Typography } from "antd";
import { useEffect, useState } from "react";
import { commandBytes } from "../shared/bytes";
import { loadDocxLayout, unframePreview, type DocxLayout } from "./docxLayout";
import { PagedDocument } from "./PagedDocument";

interface Props {
  projectId: number;
  docType: string;
  refreshKey: number;
  // Shown above the pages when the editor could not save before previewing.
  staleNote?: string | null;
}

export { STALE_PREVIEW_NOTE } from "./previewText";

export default function DocxPreview({ projectId, docType, refreshKey, staleNote }: Props) {
  const [layout, setLayout] = useState<DocxLayout | null>(null);
  const [dropped, setDropped] = useState<string[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    setLoading(true);
    setError(null);
    (async () => {
      const blob = await commandBytes("bid_preview_docx", { projectId, docType }, "application/octet-stream");
      const { docx, dropped: notes } = unframePreview(new Uint8Array(await blob.arrayBuffer()));
      const l = await loadDocxLayout(docx, { splitRowsInPage: true });
      return { l, notes };
    })().then(
      ({ l, notes }) => {
        if (!live) return;
        setLayout(l);
        setDropped([...notes, ...l.dropped]);
        setLoading(false);
      },
      (e: unknown) => {
        if (!live) return;
        setError(e instanceof Error ? e.message : String(e));
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [projectId, docType, refreshKey]);

  const fonts = layout?.fonts;
  return (
    // The pages take the height the editor's card leaves them.
    <div data-testid="docx-preview" className="paper-view-fill">
      <Space size={8} style={{ marginBottom: 8 }} wrap>
        <Typography.Text type="secondary" style={{ fontSize: 12 }}>
          真·分页预览（与导出同源，页数以导出的 Word 为准）
        </Typography.Text>
        {layout && layout.pages.length > 0 && (
          <Tag color={fonts?.metricsTrustworthy ? "blue" : "orange"} data-testid="preview-pages">{`${layout.pages.length} 页`}</Tag>
        )}
        {dropped.length > 0 && (
          <Tooltip title={dropped.join("；")}>
            <Tag color="orange" data-testid="preview-degraded">{`${dropped.length} 项降级`}</Tag>
          </Tooltip>
        )}
        {loading && <Spin size="small" />}
      </Space>
      {staleNote && <Alert type="warning" showIcon message={staleNote} style={{ marginBottom: 8 }} data-testid="preview-stale" />}
      {error && <Alert type="error" showIcon message="预览失败" description={error} style={{ marginBottom: 8 }} data-testid="preview-error" />}
      {fonts && !fonts.metricsTrustworthy && (
        <Alert
          type="error"
          closable
          showIcon
          message="页数仅供参考：本机字体不可用"
          description={fonts.message + (fonts.failed.length ? `（读取失败：${fonts.failed.join("、")}）` : "")}
          style={{ marginBottom: 8 }}
          data-testid="preview-fonts"
        />
      )}
      {layout && (
        <div className="paper-view-rest">
          <PagedDocument pages={layout.pages} registry={fonts?.registry} height="100%" />
        </div>
      )}
    </div>
  );
}
