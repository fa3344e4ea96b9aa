// The pages of a PDF as thumbnails, to pick the licence page or the certificate pages.
import { Alert, Button, Modal, Space, Spin, Typography, theme } from "antd";
import { memo, useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { companyApi, refusalText } from "../../api";
import { commandBytes } from "../../shared/bytes";
import { COLORS } from "../../theme";
import { clickPage, loadThumbnails, pageTag, preselectPages, thumbBatch, type PdfPage, type PickMode } from "./logic";

const MODES: Record<PickMode, { title: string; ok: string; hint: string }> = {
  single: { title: "选择营业执照所在的页", ok: "识别这一页", hint: "（点一页选中）" },
  multiple: { title: "选择要识别成证书的页", ok: "开始识别", hint: "（点缩略图选择或取消）" },
};

/** The looks of a card's tag and check box, worked out once per picker from the theme. */
interface CardLooks {
  tag: Record<NonNullable<ReturnType<typeof pageTag>["color"]> | "plain", CSSProperties>;
  check: { off: CSSProperties; on: CSSProperties; tick: CSSProperties };
}

// A hundred cards each with antd's Tag and Checkbox cost several hundred milliseconds to draw on
// a busy machine (each instance works out its styles); the cards draw the same looks from one
// set of theme values instead.
function useCardLooks(): CardLooks {
  const { token } = theme.useToken();
  return useMemo(() => {
    const base: CSSProperties = {
      display: "inline-block",
      padding: `0 ${token.paddingXS - 1}px`,
      fontSize: token.fontSizeSM,
      lineHeight: `${Math.round(token.fontSizeSM * token.lineHeightSM)}px`,
      borderRadius: token.borderRadiusSM,
      border: `${token.lineWidth}px solid ${token.colorBorder}`,
      background: token.colorFillQuaternary,
      color: token.colorText,
      whiteSpace: "nowrap",
    };
    // antd's preset tag colours: text from shade 7, ground from shade 1, border from shade 3.
    const preset = ([background, borderColor, color]: string[]): CSSProperties => ({ ...base, color, background, borderColor });
    const box: CSSProperties = {
      position: "absolute",
      top: 6,
      left: 8,
      zIndex: 1,
      width: 16,
      height: 16,
      boxSizing: "border-box",
      borderRadius: token.borderRadiusSM,
      border: `${token.lineWidth}px solid ${token.colorBorder}`,
      background: token.colorBgContainer,
      pointerEvents: "none",
    };
    return {
      tag: {
        plain: base,
        blue: preset([token.blue1, token.blue3, token.blue7]),
        gold: preset([token.gold1, token.gold3, token.gold7]),
      },
      check: {
        off: box,
        on: { ...box, background: token.colorPrimary, borderColor: token.colorPrimary },
        tick: {
          position: "absolute",
          top: "50%",
          left: "22%",
          width: 5.7,
          height: 9.1,
          border: `2px solid ${token.colorWhite}`,
          borderTop: 0,
          borderLeft: 0,
          transform: "rotate(45deg) translate(-50%,-50%)",
          boxSizing: "border-box",
        },
      },
    };
  }, [token]);
}

const PageCard = memo(function PageCard(props: {
  page: PdfPage;
  on: boolean;
  url?: string;
  mode: PickMode;
  looks: CardLooks;
  onPick: (page: number) => void;
}) {
  const { page: p, on, url, mode, looks, onPick } = props;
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
      {mode === "multiple" && (
        <span role="checkbox" aria-checked={on} data-check style={on ? looks.check.on : looks.check.off}>
          {on && <span style={looks.check.tick} />}
        </span>
      )}
      {/* Its size never depends on the picture, so a picture arriving lays out and paints this box alone. */}
      <div style={{ aspectRatio: "3 / 4", contain: "strict", display: "flex", alignItems: "center", justifyContent: "center", background: COLORS.bgSoft }}>
        {url ? (
          <img src={url} alt={`第 ${p.page} 页`} decoding="async" style={{ maxWidth: "100%", maxHeight: "100%" }} />
        ) : (
          // Still, not spinning: a hundred spinners keep the window repainting while pages load.
          <span style={{ fontSize: 12, color: COLORS.mute }}>加载中…</span>
        )}
      </div>
      <div style={{ marginTop: 4 }}>第 {p.page} 页</div>
      <span data-tag={tag.color ?? "plain"} style={looks.tag[tag.color ?? "plain"]}>
        {tag.label}
      </span>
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
    // A hundred pages arrive within a second or two: the grid is drawn again a few times, not per page
    // (each drawing costs the page's thread tens of milliseconds on a busy machine; every 150 ms beat 60 ms).
    const batch = thumbBatch((got) => !gone && setThumbs((t) => ({ ...t, ...got })), 150);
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
          3,
          // The last pictures are shown at once, not a batch interval later.
          () => !gone && batch.flush(),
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
  const looks = useCardLooks();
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
          <PageCard key={p.page} page={p} on={selected.includes(p.page)} url={thumbs[p.page]} mode={mode} looks={looks} onPick={pick} />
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
      // No zoom or fade: drawn without a graphics card, each frame of them repaints the whole dialog
      // while its hundred cards are first drawn (about a sixth of the time to the last picture).
      transitionName=""
      maskTransitionName=""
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
