// The Word view of a tender .docx on the parse page: its pages laid out by the
// engine, with a located quote highlighted.
import { Alert, Spin } from "antd";
import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState } from "react";
import { commandBytes } from "../shared/bytes";
import { loadDocxLayout, locateQuote, type DocxLayout } from "./docxLayout";
import { rangeRects } from "./nav";
import { PagedDocument, type HighlightRect, type PagedDocumentHandle } from "./PagedDocument";

export interface DocxSourceHandle {
  // Highlights a quote near paragraph `page` (1-based); false when nothing was found.
  locate(page: number | undefined, quote: string, content?: string): boolean;
}

export const DocxSourceView = forwardRef<DocxSourceHandle, { fileId: number; height?: number | string }>(function DocxSourceView({ fileId, height }, ref) {
  const [layout, setLayout] = useState<DocxLayout | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [rects, setRects] = useState<HighlightRect[]>([]);
  const view = useRef<PagedDocumentHandle>(null);
  const pending = useRef<[number | undefined, string, string] | null>(null);

  useEffect(() => {
    let live = true;
    setLayout(null);
    setError(null);
    setRects([]);
    (async () => {
      const blob = await commandBytes("tender_source_docx", { fileId }, "application/octet-stream");
      return loadDocxLayout(new Uint8Array(await blob.arrayBuffer()), { splitRowsInPage: true });
    })().then(
      (l) => live && setLayout(l),
      (e: unknown) => live && setError(e instanceof Error ? e.message : String(e)),
    );
    return () => {
      live = false;
    };
  }, [fileId]);

  const locate = useCallback(
    (page: number | undefined, quote: string, content = ""): boolean => {
      if (!layout) {
        pending.current = [page, quote, content];
        return true;
      }
      const r = locateQuote(layout.sourceIndex, page, quote, content);
      if (!r.range) {
        setRects([]);
        return false;
      }
      const rs = rangeRects(layout, r.range);
      setRects(rs);
      if (rs.length) view.current?.scrollToPt(rs[0].pageIndex, rs[0].yPt);
      return rs.length > 0;
    },
    [layout],
  );

  useEffect(() => {
    const p = pending.current;
    if (layout && p) {
      pending.current = null;
      locate(...p);
    }
  }, [layout, locate]);

  useImperativeHandle(ref, () => ({ locate }), [locate]);

  if (error) return <Alert type="error" showIcon message={error} data-testid="docx-source-error" />;
  if (!layout) return <Spin />;
  return (
    <div data-testid="docx-source-view" style={{ height: "100%" }}>
      <PagedDocument ref={view} pages={layout.pages} registry={layout.fonts.registry} highlights={rects} height={height ?? "100%"} />
    </div>
  );
});
