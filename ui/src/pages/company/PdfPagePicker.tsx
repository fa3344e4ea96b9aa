// The pages of a PDF as thumbnails, to pick the licence page or the certificate pages.
import { Alert, Button, Checkbox, Modal, Space, Spin, Tag, Typography } from "antd";
import { memo, useCallback, useEffect, useRef, useState } from "react";
import { companyApi, refusalText } from "../../api";
import { commandBytes } from "../../shared/bytes";
import { COLORS } from "../../theme";
import { clickPage, pageTag, preselectPages, thumbBatch, type PdfPage, type PickMode } from "./logic";

const MODES: Record<PickMode, { title: string; ok: string; hint: string }> = {
  single: { title: "选择营业执照所在的页", ok: "识别这一页", hint: "（点一页选中）" },
  multiple: { title: "选择要识别成证书的页", ok: "开始识别", hint: "（点缩略图选择或取消）" },
};

/**
 * Loads thumbnails with `workers` loaders taking pages in order; each image
 * becomes an object URL, all revoked when `stop` is called.
 */
export function loadThumbnails(
  pages: number[],
  load: (page: number) => Promise<Blob>,
  onImage: (page: number, url: string) => void,
  workers = 3,
): () => void {
  let stopped = false;
  const urls: string[] = [];
  let next = 0;
  const worker = async () => {
    while (!stopped && next < pages.length) {
      const page = pages[next++];
      try {
        const blob = await load(page);
        if (stopped) return;
        const url = URL.createObjectURL(blob);
        urls.push(url);
        onImage(page, url);
      } catch {
        // A failed page keeps its spinner.
      }
    }
  };
  for (let i = 0; i < Math.min(workers, pages.length); i++) void worker();
  return () => {
    stopped = true;
    for (const u of urls.splice(0)) URL.revokeObjectURL(u);
  };
}

const PageCard = memo(function PageCard(props: { page: PdfPage; on: boolean; url?: string; mode: PickMode; onPick: (page: number) => void }) {
  const { page: p, on, url, mode, onPick } = props;
  const tag = pageTag(p);
  return (
    <button
      type="button"
      data-page={p.page}
      aria-pressed={on}
      onClick={() => onPick(p.page)}
      style={{
        position: "relative",
        border: `2px solid ${on ? COLORS.primary : COLORS.line}`,
        borderRadius: 6,
        background: COLORS.panel,
        padding: 6,
        cursor: "pointer",
        textAlign: "center",
      }}
    >
      {mode === "multiple" && <Checkbox checked={on} style={{ position: "absolute", top: 6, left: 8, zIndex: 1, pointerEvents: "none" }} />}
      <div style={{ aspectRatio: "3 / 4", display: "flex", alignItems: "center", justifyContent: "center", background: COLORS.bgSoft }}>
        {url ? (
          <img src={url} alt={`第 ${p.page} 页`} decoding="async" style={{ maxWidth: "100%", maxHeight: "100%" }} />
        ) : (
          // Still, not spinning: a hundred spinners keep the window repainting while pages load.
          <span style={{ fontSize: 12, color: COLORS.mute }}>加载中…</span>
        )}
      </div>
      <div style={{ marginTop: 4 }}>第 {p.page} 页</div>
      <Tag color={tag.color}>{tag.label}</Tag>
    </button>
  );
});

function PickerBody(props: { path: string; mode: PickMode; selected: number[]; onSelected: (p: number[]) => void }) {
  const { path, mode, selected, onSelected } = props;
  const [pages, setPages] = useState<PdfPage[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [thumbs, setThumbs] = useState<Record<number, string>>({});

  useEffect(() => {
    let gone = false;
    let stop: (() => void) | null = null;
    // A hundred pages arrive within a second or two: the grid is drawn again a few times, not per page.
    const batch = thumbBatch((got) => !gone && setThumbs((t) => ({ ...t, ...got })));
    companyApi
      .pdfPages(path)
      .then((r) => {
        if (gone) return;
        const list = ((r as unknown as PdfPage[]) ?? []).map((p) => ({ page: p.page, hasText: !!p.hasText, mentionsLicense: !!p.mentionsLicense }));
        setPages(list);
        onSelected(preselectPages(list, mode));
        const stopLoads = loadThumbnails(
          list.map((p) => p.page),
          (page) => commandBytes("company_pdf_page_image", { path, page, width: 220 }, "image/jpeg"),
          (page, url) => !gone && batch.add(page, url),
        );
        stop = () => {
          batch.stop();
          stopLoads();
        };
      })
      .catch((e) => !gone && setError(refusalText(e)));
    return () => {
      gone = true;
      stop?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path, mode]);

  // One stable handler, so a card is drawn again only when its own picture or choice changes.
  const current = useRef({ selected, onSelected, mode });
  current.current = { selected, onSelected, mode };
  const pick = useCallback((page: number) => {
    const c = current.current;
    c.onSelected(clickPage(c.selected, page, c.mode));
  }, []);

  if (error) return <Alert type="error" showIcon message={`读取 PDF 失败：${error}`} />;
  if (!pages) return <Spin style={{ display: "block", margin: "40px auto" }} />;
  return (
    <div data-doc="pdf-page-picker">
      <Space style={{ marginBottom: 8 }} wrap>
        <Typography.Text>
          共 {pages.length} 页，已选 {selected.length} 页{MODES[mode].hint}
        </Typography.Text>
        {mode === "multiple" && (
          <>
            <Button size="small" onClick={() => onSelected(pages.filter((p) => !p.hasText).map((p) => p.page))}>
              只选扫描页
            </Button>
            <Button size="small" onClick={() => onSelected(pages.map((p) => p.page))}>
              全选
            </Button>
            <Button size="small" onClick={() => onSelected([])}>
              清空
            </Button>
          </>
        )}
      </Space>
      <div style={{ display: "grid", gridTemplateColumns: "repeat(5, 1fr)", gap: 10, maxHeight: "60vh", overflowY: "auto", padding: 2 }}>
        {pages.map((p) => (
          <PageCard key={p.page} page={p} on={selected.includes(p.page)} url={thumbs[p.page]} mode={mode} onPick={pick} />
        ))}
      </div>
    </div>
  );
}

export function PdfPagePicker(props: { open: boolean; path: string | null; mode: PickMode; onOk: (pages: number[]) => void; onCancel: () => void }) {
  const { open, path, mode, onOk, onCancel } = props;
  const [selected, setSelected] = useState<number[]>([]);
  return (
    <Modal
      open={open}
      width={980}
      title={MODES[mode].title}
      okText={MODES[mode].ok}
      cancelText="取消"
      okButtonProps={{ disabled: selected.length === 0 }}
      onOk={() => {
        const pages = [...selected].sort((a, b) => a - b);
        setSelected([]);
        onOk(pages);
      }}
      onCancel={() => {
        setSelected([]);
        onCancel();
      }}
      destroyOnHidden
    >
      {open && path && <PickerBody path={path} mode={mode} selected={selected} onSelected={setSelected} />}
    </Modal>
  );
}
