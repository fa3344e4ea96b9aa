// The left half of the parse page: the tender file as extracted text, or as
// page images with an invisible text layer, with located items highlighted.
import { DownOutlined, UpOutlined } from "@ant-design/icons";
import { Alert, App, Button, Card, Input, Radio, Space, Spin, Tag, Tooltip, Typography } from "antd";
import { forwardRef, useCallback, useEffect, useImperativeHandle, useMemo, useRef, useState } from "react";
import { tenderApi } from "../../api";
import { commandBytes, LoadCache } from "../../shared/bytes";
import { emptyPageNote } from "../../shared/ocrText";
import { roleOf } from "../../shared/types";
import { COLORS } from "../../theme";
import { CATEGORIES, type Item } from "./logic";
import { lineRects, locate, nearestChar, type Located, type Range, type Rect } from "./locate";
import { LightMarkdown } from "./markdown";
import { DocxSourceView, type DocxSourceHandle } from "../../docx-engine/DocxSourceView";

const PX = 96 / 72;

export interface Extraction {
  doc: {
    kind: string;
    pages: Array<{ page: number; text: string }>;
    pageCount: number;
    layout?: Record<string, unknown>;
    garbledPages?: number[];
  };
  scan?: Record<string, unknown>;
  fromCache?: boolean;
}

interface PdfLayout {
  fileId: number;
  pages: Array<{ widthPt: number; heightPt: number; text: string }>;
  boxes: Map<number, Promise<number[]>>;
}

export interface Offer {
  text: string;
  page: number;
}

export interface ViewerHandle {
  locateItem(item: Item): void;
  jump(page: number, quote: string): void;
}

interface Props {
  file: { id: number; fileName: string; fileRole?: string } | null;
  extraction: Extraction | null;
  items: Item[];
  offer: Offer | null;
  onOffer(o: Offer | null): void;
  onAdd(category: string): void;
  onFound(ids: number[], category?: string): void;
  onQuality(q: Record<number, Located>, pdf: boolean): void;
  docOffered: boolean;
}

const layoutCache = new Map<number, Promise<PdfLayout>>();
function loadLayout(fileId: number): Promise<PdfLayout> {
  const hit = layoutCache.get(fileId);
  if (hit) {
    layoutCache.delete(fileId);
    layoutCache.set(fileId, hit);
    return hit;
  }
  const p = (tenderApi.pdfOutline(fileId) as Promise<PdfLayout["pages"]>).then((pages) => ({ fileId, pages, boxes: new Map() }));
  layoutCache.set(fileId, p);
  p.catch(() => layoutCache.delete(fileId));
  while (layoutCache.size > 3) layoutCache.delete(layoutCache.keys().next().value as number);
  return p;
}
function boxesOf(l: PdfLayout, page: number): Promise<number[]> {
  let p = l.boxes.get(page);
  if (!p) {
    p = (tenderApi.pdfPageBoxes(l.fileId, page + 1) as Promise<number[]>).catch(() => [] as number[]);
    l.boxes.set(page, p);
  }
  return p;
}

const images = new LoadCache<Blob>(12);
// One page image loads at a time; the page queued last goes first.
const imageQueue: Array<() => Promise<void>> = [];
let imageBusy = false;
function pumpImages() {
  if (imageBusy) return;
  const next = imageQueue.pop();
  if (!next) return;
  imageBusy = true;
  next().finally(() => {
    imageBusy = false;
    pumpImages();
  });
}

export const SourceViewer = forwardRef<ViewerHandle, Props>(function SourceViewer(props, ref) {
  const { file, extraction, items, offer, onOffer, onAdd, onFound, onQuality, docOffered } = props;
  const { message } = App.useApp();
  const [mode, setMode] = useState<"original" | "text">("original");
  const [layout, setLayout] = useState<PdfLayout | null>(null);
  const [layoutErr, setLayoutErr] = useState<string | null>(null);
  const [loadingLayout, setLoadingLayout] = useState(false);
  const [rects, setRects] = useState<Record<number, Rect[]>>({});
  const [query, setQuery] = useState("");
  const [results, setResults] = useState<Range[]>([]);
  const [cur, setCur] = useState(0);
  const [searched, setSearched] = useState(false);
  const [flash, setFlash] = useState<number | null>(null);
  const [width, setWidth] = useState(600);
  const scrollRef = useRef<HTMLDivElement>(null);
  const pending = useRef<{ page: number; quote?: string; item?: Item } | null>(null);
  const fileId = file?.id ?? null;
  const unit = extraction?.doc.kind === "docx" ? "段" : "页";
  const useDoc = docOffered && mode === "original" && !layoutErr;
  const docxRef = useRef<DocxSourceHandle>(null);
  const docxView = extraction?.doc.kind === "docx" && mode === "original" && fileId !== null;

  useEffect(() => {
    setRects({});
    setResults([]);
    setQuery("");
    setSearched(false);
    setLayout(null);
    setLayoutErr(null);
    if (fileId === null || !docOffered || mode !== "original") return;
    let stale = false;
    setLoadingLayout(true);
    loadLayout(fileId).then(
      (l) => {
        if (stale) return;
        setLayout(l);
        setLoadingLayout(false);
      },
      (e: Error) => {
        if (stale) return;
        setLayoutErr(e.message);
        setLoadingLayout(false);
      },
    );
    return () => {
      stale = true;
    };
  }, [fileId, docOffered, mode]);

  useEffect(() => {
    const el = scrollRef.current;
    if (!el) return;
    const ro = new ResizeObserver(() => setWidth(el.clientWidth));
    ro.observe(el);
    setWidth(el.clientWidth);
    return () => ro.disconnect();
  }, [useDoc]);

  const paras = useMemo(() => (layout ? layout.pages.map((p) => p.text) : []), [layout]);
  const located = useMemo(() => {
    const out: Record<number, Located> = {};
    if (!layout) return out;
    for (const it of items)
      if (it.fileId === fileId) out[it.id] = locate(paras, { page: it.sourcePage, quote: it.sourceQuote, content: it.content, pdf: true });
    return out;
  }, [layout, paras, items, fileId]);
  useEffect(() => onQuality(located, !!layout), [located, layout, onQuality]);

  const maxW = layout ? Math.max(...layout.pages.map((p) => p.widthPt), 1) * PX : 1;
  const scale = Math.min(1.5, Math.max(0.3, (width - 24) / maxW));

  const scrollToPage = useCallback(
    (page: number, topPt = 0) => {
      const el = scrollRef.current?.querySelector(`[data-page="${page + 1}"]`) as HTMLElement | null;
      if (el && scrollRef.current) scrollRef.current.scrollTop = el.offsetTop + topPt * PX * scale - 40;
    },
    [scale],
  );

  const show = useCallback(
    async (r: Range | null) => {
      if (!r || !layout) {
        setRects({});
        return;
      }
      const all: Record<number, Rect[]> = {};
      for (let p = r.para; p <= r.endPara; p++) {
        const boxes = await boxesOf(layout, p);
        const s = p === r.para ? r.start : 0;
        const e = p === r.endPara ? r.end : boxes.length / 4;
        all[p] = lineRects(boxes, s, e);
      }
      setRects(all);
      const first = all[r.para]?.[0];
      scrollToPage(r.para, first ? first.top : 0);
    },
    [layout, scrollToPage],
  );

  const jumpText = useCallback(
    (page: number) => {
      const el = document.getElementById(`page-${fileId}-${page}`);
      if (!el || !scrollRef.current) {
        message.info(`原文第 ${page} 页未在当前抽取范围内`);
        return;
      }
      scrollRef.current.scrollTo({ top: el.offsetTop - scrollRef.current.offsetTop, behavior: "smooth" });
      setFlash(page);
      setTimeout(() => setFlash((f) => (f === page ? null : f)), 1600);
    },
    [fileId, message],
  );

  const locateItem = useCallback(
    (it: Item) => {
      if (docxView) return void (docxRef.current?.locate(it.sourcePage ?? undefined, it.sourceQuote, it.content), onFound([it.id]));
      if (!it.sourcePage) return;
      if (!useDoc) {
        jumpText(it.sourcePage);
        return;
      }
      if (!layout) {
        pending.current = { page: it.sourcePage, item: it };
        return;
      }
      const r = located[it.id] ?? locate(paras, { page: it.sourcePage, quote: it.sourceQuote, content: it.content, pdf: true });
      setResults([]);
      if (r.quality === "none" || r.quality === "para") {
        onFound([it.id]);
        show(null);
        scrollToPage(it.sourcePage - 1);
        return;
      }
      onFound([it.id]);
      show(r.range!);
    },
    [useDoc, docxView, layout, located, paras, jumpText, onFound, show, scrollToPage],
  );

  const jump = useCallback(
    (page: number, quote: string) => {
      if (docxView) return void docxRef.current?.locate(page, quote);
      if (!useDoc) {
        setTimeout(() => jumpText(page), 60);
        return;
      }
      if (!layout) {
        pending.current = { page, quote };
        return;
      }
      const r = locate(paras, { page, quote, content: quote, pdf: true });
      if (r.quality === "none" || r.quality === "para") {
        show(null);
        scrollToPage(page - 1);
        return;
      }
      setResults([]);
      onFound([]);
      show(r.range!);
    },
    [useDoc, docxView, layout, paras, jumpText, show, scrollToPage, onFound],
  );

  useImperativeHandle(ref, () => ({ locateItem, jump }), [locateItem, jump]);

  // A request that came before the layout was ready.
  useEffect(() => {
    const p = pending.current;
    if (!p) return;
    if (layout) {
      pending.current = null;
      if (p.item) locateItem(p.item);
      else jump(p.page, p.quote ?? "");
    } else if (layoutErr || (!docOffered && extraction)) {
      pending.current = null;
      setTimeout(() => jumpText(p.page), 60);
    }
  }, [layout, layoutErr, docOffered, extraction, locateItem, jump, jumpText]);

  const runSearch = () => {
    const q = query.trim();
    setSearched(!!q);
    if (!q) {
      setResults([]);
      return;
    }
    const out: Range[] = [];
    const needle = q.toLowerCase();
    paras.forEach((t, p) => {
      const low = t.toLowerCase();
      let at = low.indexOf(needle);
      while (at >= 0 && out.length < 500) {
        out.push({ para: p, start: at, end: at + q.length, endPara: p });
        at = low.indexOf(needle, at + q.length);
      }
    });
    setResults(out);
    setCur(0);
    onFound([]);
    show(out[0] ?? null);
  };
  const step = (d: number) => {
    if (results.length === 0) return;
    const n = (cur + d + results.length) % results.length;
    setCur(n);
    show(results[n]);
  };

  const onPageMouseUp = async (page: number, e: React.MouseEvent<HTMLDivElement>) => {
    const sel = window.getSelection()?.toString() ?? "";
    if (sel.trim().length >= 4) {
      onOffer({ text: sel, page: page + 1 });
      return;
    }
    onOffer(null);
    if (!layout) return;
    const box = e.currentTarget.getBoundingClientRect();
    const x = (e.clientX - box.left) / (PX * scale);
    const y = (e.clientY - box.top) / (PX * scale);
    const boxes = await boxesOf(layout, page);
    const ch = nearestChar(boxes, x, y);
    if (ch < 0) return;
    const found = items.filter((it) => {
      const l = located[it.id];
      if (!l || !l.range || l.quality === "none" || l.quality === "para") return false;
      const r = l.range;
      if (page < r.para || page > r.endPara) return false;
      if (page === r.para && ch < r.start) return false;
      if (page === r.endPara && ch >= r.end) return false;
      return true;
    });
    onFound(found.map((f) => f.id), found[0]?.category);
    if (found.length > 0) {
      setResults([]);
      show(located[found[0].id].range!);
    }
  };

  const onTextMouseUp = () => {
    const sel = window.getSelection();
    const text = sel?.toString() ?? "";
    if (text.trim().length < 4) {
      onOffer(null);
      return;
    }
    let el: Node | null = sel?.anchorNode ?? null;
    let page = 0;
    while (el) {
      if (el instanceof HTMLElement && el.id.startsWith("page-")) {
        page = Number(el.id.slice(el.id.lastIndexOf("-") + 1)) || 0;
        break;
      }
      el = el.parentNode;
    }
    onOffer({ text, page });
  };

  const pageCount = extraction?.doc.pageCount ?? 0;
  const hint = offer ? (
    <Alert
      type="info"
      showIcon
      data-doc="selection-offer"
      message={
        <Space wrap size={4}>
          <span>
            已选中 {offer.text.trim().length} 字{offer.page > 0 ? `（第 ${offer.page} ${unit}）` : ""}，加入：
          </span>
          {CATEGORIES.map((c) => (
            <Button key={c.key} size="small" onClick={() => onAdd(c.key)} data-add-category={c.key}>
              {c.label}
            </Button>
          ))}
          <Button size="small" type="text" onClick={() => onOffer(null)}>
            取消
          </Button>
        </Space>
      }
    />
  ) : useDoc ? (
    <Typography.Text type="secondary">显示的是原文件的页面。点原文可查看对应条目；选中一段可加入右侧。</Typography.Text>
  ) : (
    <Typography.Text type="secondary">提示：在下方原文里选中一段文字，就能把它直接加进右侧任一类（自动带上位置与原句）。</Typography.Text>
  );

  return (
    <Card
      data-doc="source-text"
      style={{ height: "100%", display: "flex", flexDirection: "column" }}
      styles={{ body: { flex: 1, minHeight: 0, display: "flex", flexDirection: "column", gap: 8, padding: 12 } }}
      title={
        <Space size={6}>
          招标文件原文
          {!useDoc && extraction && (
            <Typography.Text type="secondary" style={{ fontSize: 12 }}>
              {unit === "段" ? `（${pageCount} 个段落块）` : `（${pageCount} 页）`}
            </Typography.Text>
          )}
          {file && roleOf(file.fileRole).value !== "main" && <Tag color="gold">{roleOf(file.fileRole).label}</Tag>}
        </Space>
      }
      extra={
        <Space>
          {(docOffered || extraction?.doc.kind === "docx") && (
            <Radio.Group size="small" value={mode} onChange={(e) => setMode(e.target.value)} optionType="button">
              <Radio.Button value="original">原始文档</Radio.Button>
              <Radio.Button value="text">抽取文本</Radio.Button>
            </Radio.Group>
          )}
          {file && (
            <Tooltip title="用本机程序打开上传的原文件（只读副本），可以亲自核对">
              <Button size="small" onClick={() => tenderApi.openSource(file.id).catch((e: Error) => message.error(e.message))}>
                打开原文件
              </Button>
            </Tooltip>
          )}
          {!useDoc && extraction?.fromCache && (
            <Tooltip title="本次直接读取了已保存的抽取文本，未重新解析 PDF">
              <Tag>读自缓存</Tag>
            </Tooltip>
          )}
        </Space>
      }
    >
      {hint}
      {docOffered && mode === "original" && layoutErr && (
        <Alert type="warning" showIcon message="原始文档没能显示，下面是抽取文本" description={`${layoutErr}。可以点「打开原文件」用本机程序核对。`} />
      )}
      {useDoc && (
        <Space size={4}>
          <Input
            size="small"
            allowClear
            placeholder="在原文中搜索，回车查找"
            value={query}
            style={{ width: 220 }}
            onChange={(e) => {
              setQuery(e.target.value);
              if (!e.target.value) {
                setResults([]);
                setSearched(false);
              }
            }}
            onPressEnter={runSearch}
          />
          {searched && <Typography.Text type="secondary">{results.length > 0 ? `${cur + 1}/${results.length}` : "没有找到"}</Typography.Text>}
          <Button size="small" aria-label="上一处" icon={<UpOutlined />} disabled={results.length === 0} onClick={() => step(-1)} />
          <Button size="small" aria-label="下一处" icon={<DownOutlined />} disabled={results.length === 0} onClick={() => step(1)} />
        </Space>
      )}
      <div ref={scrollRef} style={{ flex: 1, minHeight: 0, overflow: "auto", position: "relative", background: useDoc ? COLORS.bg : undefined }}>
        {docxView ? (
          <DocxSourceView ref={docxRef} fileId={fileId} />
        ) : useDoc ? (
          loadingLayout || !layout ? (
            <div style={{ padding: 40, textAlign: "center" }}>
              <Spin /> <div>正在打开原文件…</div>
            </div>
          ) : (
            <div data-selectable="true" style={{ padding: "12px 0" }}>
              {layout.pages.map((p, i) => (
                <PdfPage
                  key={`${layout.fileId}-${i}`}
                  layout={layout}
                  index={i}
                  scale={scale}
                  rects={rects[i]}
                  onMouseUp={(e) => onPageMouseUp(i, e)}
                  widthPt={p.widthPt}
                  heightPt={p.heightPt}
                />
              ))}
            </div>
          )
        ) : (
          <div data-selectable="true" onMouseUp={onTextMouseUp}>
            {extraction && extraction.doc.pages.length > 0 ? (
              extraction.doc.pages.map((p) => (
                <div
                  key={p.page}
                  id={`page-${fileId}-${p.page}`}
                  style={{
                    border: `1px solid ${COLORS.lineFaint}`,
                    borderRadius: 6,
                    padding: 10,
                    marginBottom: 8,
                    background: flash === p.page ? COLORS.accentSoft : undefined,
                    transition: "background .3s",
                  }}
                >
                  <div style={{ fontSize: 12, color: COLORS.muteLight, marginBottom: 4 }}>{unit === "段" ? `第 ${p.page} 段起` : `第 ${p.page} 页`}</div>
                  {p.text.trim() ? (
                    <LightMarkdown text={p.text} />
                  ) : (
                    <Typography.Text type="secondary">{emptyPageNote(extraction.doc.garbledPages, p.page)}</Typography.Text>
                  )}
                </div>
              ))
            ) : (
              <Typography.Text type="secondary">{file ? "原文加载中或抽取失败" : "请选择招标文件"}</Typography.Text>
            )}
          </div>
        )}
      </div>
    </Card>
  );
});

/** Decodes image bytes for drawing; without createImageBitmap through a data address. */
async function decodeImage(blob: Blob): Promise<ImageBitmap | HTMLImageElement> {
  if (typeof createImageBitmap === "function") return createImageBitmap(blob);
  const url = await new Promise<string>((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(String(r.result));
    r.onerror = () => reject(r.error);
    r.readAsDataURL(blob);
  });
  const img = new Image();
  img.src = url;
  await img.decode();
  return img;
}

function PdfPage(props: {
  layout: PdfLayout;
  index: number;
  scale: number;
  widthPt: number;
  heightPt: number;
  rects?: Rect[];
  onMouseUp(e: React.MouseEvent<HTMLDivElement>): void;
}) {
  const { layout, index, scale, widthPt, heightPt, rects, onMouseUp } = props;
  const ref = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState(false);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [img, setImg] = useState(false);
  const [failed, setFailed] = useState(false);
  const [boxes, setBoxes] = useState<number[] | null>(null);
  const k = PX * scale;

  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const io = new IntersectionObserver((es) => es.some((e) => e.isIntersecting) && setVisible(true), { rootMargin: "600px 0px" });
    io.observe(el);
    return () => io.disconnect();
  }, []);

  useEffect(() => {
    if (!visible) return;
    let gone = false;
    imageQueue.push(async () => {
      if (gone || !ref.current?.isConnected) return;
      try {
        const blob = await images.get(`${layout.fileId}:${index + 1}`, () =>
          commandBytes("tender_pdf_page_image", { fileId: layout.fileId, page: index + 1, width: 1600 }, "image/jpeg"),
        );
        const pic = await decodeImage(blob);
        const c = canvas.current;
        if (gone || !c) return;
        c.width = pic.width;
        c.height = pic.height;
        c.getContext("2d")?.drawImage(pic, 0, 0);
        setImg(true);
      } catch {
        if (!gone) setFailed(true);
      }
    });
    pumpImages();
    boxesOf(layout, index).then((b) => !gone && setBoxes(b));
    return () => {
      gone = true;
    };
  }, [visible, layout, index]);

  const text = layout.pages[index].text;
  return (
    <div
      ref={ref}
      className="sd-page"
      data-page={index + 1}
      onMouseUp={onMouseUp}
      style={{
        position: "relative",
        width: widthPt * k,
        height: heightPt * k,
        margin: "0 auto 24px",
        background: "#fff",
        boxShadow: "0 1px 6px rgba(0,0,0,.15)",
        overflow: "hidden",
      }}
    >
      <canvas
        ref={canvas}
        data-loaded={img ? "true" : "false"}
        style={{ position: "absolute", inset: 0, width: "100%", height: "100%", pointerEvents: "none" }}
      />
      {failed && (
        <div style={{ padding: 24, fontSize: 14, color: COLORS.warning }}>第 {index + 1} 页没能显示，可以点「打开原文件」核对</div>
      )}
      {rects?.map((r, i) => (
        <div
          key={i}
          className="sd-hl"
          style={{
            position: "absolute",
            left: r.left * k,
            top: r.top * k,
            width: r.width * k,
            height: r.height * k,
            background: "rgba(245,158,11,.35)",
            pointerEvents: "none",
          }}
        />
      ))}
      {boxes && (
        <div style={{ position: "absolute", inset: 0 }}>
          {Array.from(text).map((ch, i) => {
            const [l, t, w, h] = boxes.slice(i * 4, i * 4 + 4);
            if (!(w > 0) || !(h > 0)) return null;
            return (
              <span
                key={i}
                style={{
                  position: "absolute",
                  left: l * k,
                  top: t * k,
                  width: w * k,
                  height: h * k,
                  fontSize: h * k,
                  lineHeight: 1,
                  whiteSpace: "nowrap",
                  color: "transparent",
                }}
              >
                {ch}
              </span>
            );
          })}
        </div>
      )}
    </div>
  );
}
