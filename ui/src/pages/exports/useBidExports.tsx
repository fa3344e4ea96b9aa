// The export buttons of the editor with the pre-submission gate, the yellow confirmation,
// the converter notice and the watermarked showcase PDF.
import { Alert, App, Button, Checkbox, Input, Modal, Tooltip, Typography } from "antd";
import dayjs from "dayjs";
import { useRef, useState, type ReactNode } from "react";
import { bidApi, companyApi, isDesktop, saveDialog, systemApi } from "../../api";
import { ExportedAlert, fileNameOf, type ExportedInfo } from "../../ExportedAlert";
import { docTypeLabel, STAR_UNIMPORTED } from "../../shared/precheck";
import { officeNames } from "../../shared/office";
import { StarImportButton } from "../../shared/StarImportButton";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useMounted } from "../../useMounted";
import { COLORS } from "../../theme";
import { convertedBy, draftable, droppedTitle, pageNote, saveName, UNSAVED_EXPORT_NOTE, WATERMARK_MAX, defaultWatermark, watermarkOk, type CheckResult } from "./oneShot";

type Kind = "docx" | "pdf" | "ofd";
interface Probe {
  available?: boolean;
  builtin?: boolean;
  hint?: string;
  ofdAvailable?: boolean;
  ofdHint?: string;
}
interface ExportResult {
  dropped?: string[];
  selfcheckPath?: string | null;
  tocNote?: string | null;
  pdfPages?: number;
  ofdPages?: number;
  wordPages?: number | null;
  pagesMatch?: boolean | null;
  layoutNote?: string | null;
  converter?: string | null;
  bytes?: number;
}
type Item = CheckResult["red"][number];

export interface BidExportsOptions {
  projectId: number | null;
  projectName?: string | null;
  docType: string;
  hasDoc: boolean;
  dirty: boolean;
  /** Saves the page; false when the save was refused. */
  save: () => Promise<boolean>;
  /** Called with the latest coverage so the page can refresh its scoring panel. */
  onCoverage?: (c: unknown) => void;
}

const KIND_FILTER: Record<Kind, { name: string; extensions: string[] }> = {
  pdf: { name: "PDF", extensions: ["pdf"] },
  ofd: { name: "OFD", extensions: ["ofd"] },
  docx: { name: "Word", extensions: ["docx"] },
};

/** The findings with their lists; the ★ / veto clauses never imported get the offer to import them. */
function ItemList({ items, color, starImport }: { items: Item[]; color?: string; starImport?: ReactNode }) {
  return (
    <div>
      {items.map((it, i) => (
        <div key={`${it.id}-${i}`} style={{ marginBottom: 6 }} data-finding={it.id}>
          <b style={color ? { color } : undefined}>{it.title}</b>
          {it.detail && <div style={{ fontSize: 12, color: COLORS.mute }}>{it.detail}</div>}
          {it.items && it.items.length > 0 && (
            <ul style={{ margin: 0, paddingLeft: 20, fontSize: 12 }}>
              {it.items.map((t, j) => (
                <li key={j}>{t}</li>
              ))}
            </ul>
          )}
          {it.id === STAR_UNIMPORTED && starImport}
        </div>
      ))}
    </div>
  );
}

export function useBidExports(o: BidExportsOptions): { buttons: ReactNode; notices: ReactNode } {
  const { message, modal } = App.useApp();
  const mounted = useMounted();
  const [busy, setBusy] = useState(false);
  const [probing, setProbing] = useState(false);
  const [blockBanner, setBlockBanner] = useState<string[] | null>(null);
  const [converter, setConverter] = useState<{ kind: Kind; text: string } | null>(null);
  const [exported, setExported] = useState<ExportedInfo | null>(null);
  const [confirm, setConfirm] = useState<{ kind: Kind; items: Item[]; checked: boolean[]; unsaved: boolean } | null>(null);
  const [showcase, setShowcase] = useState<{ watermark: string; raster: boolean } | null>(null);
  const probeRef = useRef<Probe | null>(null);
  const g = useGuardedCall();
  const typeLabel = docTypeLabel(o.docType);

  const doExport = async (kind: Kind, draft: boolean, unsaved: boolean) => {
    if (o.projectId == null) return;
    const path = await saveDialog({ defaultPath: saveName(o.projectName, typeLabel, kind, draft), filters: [KIND_FILTER[kind]] }).catch(() => null);
    if (!path) return;
    setBusy(true);
    const pid = o.projectId;
    const r = await g.run(
      () =>
        (kind === "pdf"
          ? bidApi.exportPdf(pid, o.docType, path, null, draft)
          : kind === "ofd"
            ? bidApi.exportOfd(pid, o.docType, path)
            : bidApi.exportWord(pid, o.docType, path, draft)) as Promise<ExportResult>,
      { errorPrefix: kind === "pdf" ? "导出 PDF 失败" : kind === "ofd" ? "导出 OFD 失败" : "导出失败" },
    );
    setBusy(false);
    if (!r) return;
    if (draft) setBlockBanner(null);
    if (!mounted.current) {
      message.success(`标书已导出：${path}`);
      return;
    }
    const fact = r.selfcheckPath ? `事实来源对照表已另存为自查附表（${fileNameOf(r.selfcheckPath)}），供自查与答疑，请勿随标书递交。` : "";
    const unsavedNote = unsaved ? UNSAVED_EXPORT_NOTE : "";
    let title: string;
    let note: string;
    if (kind === "pdf") {
      const pn = pageNote("PDF", { pages: r.pdfPages ?? 0, wordPages: r.wordPages, pagesMatch: r.pagesMatch, layoutNote: r.layoutNote });
      title = `${draft ? "已导出 PDF 草稿" : "已导出 PDF"}（${r.layoutNote ? "由内置排版生成" : convertedBy(r.converter)}）`;
      note = [draft ? "待补内容已标黄，这份草稿没有通过体检，补完前不要递交。" : "", pn, fact, unsavedNote].filter(Boolean).join(" ");
    } else if (kind === "ofd") {
      const pn = pageNote("OFD", { pages: r.ofdPages ?? 0, wordPages: r.wordPages, pagesMatch: r.pagesMatch, layoutNote: r.layoutNote });
      title = `已导出 OFD（${r.layoutNote ? "由内置排版生成" : convertedBy(r.converter)}）`;
      note = [pn, fact, unsavedNote].filter(Boolean).join(" ");
    } else {
      title = draft ? "已导出 Word 草稿" : "已导出 Word";
      note = [
        draft ? "待补内容已标黄，这份草稿没有通过体检，补完前不要递交；在 Word 里的修改不会同步回软件，改完可到「交标前体检」点「检查改好的 Word」。" : "",
        r.tocNote ? `⚠️ ${r.tocNote}` : "",
        fact,
        unsavedNote,
      ]
        .filter(Boolean)
        .join(" ");
    }
    setExported({ path, title, note: note || undefined });
    if (r.dropped && r.dropped.length > 0)
      modal.warning({
        title: droppedTitle(kind === "pdf" ? "PDF" : kind === "ofd" ? "OFD" : "Word", r.dropped),
        content: (
          <ul style={{ paddingLeft: 18 }}>
            {r.dropped.map((d, i) => (
              <li key={i}>{d}</li>
            ))}
          </ul>
        ),
        okText: "知道了",
      });
  };

  const gated = async (kind: Kind, given?: Probe) => {
    if (!o.hasDoc || o.projectId == null) return;
    if (!isDesktop()) {
      message.info("请在桌面端导出（浏览器预览不支持保存对话框）");
      return;
    }
    setConverter(null);
    if (kind !== "docx") {
      let p = given ?? probeRef.current;
      if (!p) {
        setProbing(true);
        p = (await g.run(() => systemApi.pdfConverterProbe(false) as Promise<Probe>, { errorPrefix: "检测转换器失败" })) ?? null;
        setProbing(false);
        if (!p) return;
      }
      probeRef.current = p;
      const ok = kind === "pdf" ? p.available || p.builtin : p.ofdAvailable || p.builtin;
      if (!ok) {
        setConverter({ kind, text: (kind === "pdf" ? p.hint : p.ofdHint) ?? "" });
        return;
      }
    }
    let unsaved = false;
    if (o.dirty) unsaved = !(await o.save());
    const pid = o.projectId;
    setBusy(true);
    const r = await g.run(() => bidApi.precheck(pid, o.docType) as Promise<CheckResult>, { errorPrefix: "导出前体检失败" });
    if (r) {
      const c = await g.run(() => bidApi.coverage(pid), { errorPrefix: "计算评分点覆盖失败" });
      if (c) o.onCoverage?.(c);
    }
    setBusy(false);
    if (!r) return;
    if (r.blocking) {
      setBlockBanner(r.red.map((i) => i.title));
      // Imported, the clauses wait for their answers: the check runs again and says so.
      let close = () => {};
      const starImport = <StarImportButton projectId={pid} onDone={() => { close(); void gated(kind, given); }} />;
      if (!draftable(r)) {
        const shown = modal.error({
          title: "存在废标级问题，无法导出",
          width: 640,
          okText: "知道了",
          content: (
            <div data-testid="export-blocked">
              <ItemList items={r.red} starImport={starImport} />
              <div style={{ marginTop: 8 }}>到「交标前体检」处理完再回来导出。</div>
            </div>
          ),
        });
        close = () => shown.destroy();
        return;
      }
      const pdf = kind === "pdf";
      const offered = modal.confirm({
        title: "存在废标级问题，暂时不能作为正式标书导出",
        width: 640,
        okText: pdf ? "导出 PDF 草稿" : "导出 Word 草稿",
        cancelText: "先去处理",
        content: (
          <div data-testid="export-draft-offer">
            <ItemList items={r.red} starImport={starImport} />
            <div style={{ marginTop: 8 }}>
              {pdf
                ? "可以先导出 PDF 草稿查看或发给同事核对：文件名带「草稿」，待补内容标黄。草稿没有通过体检，补完前不要递交。"
                : "可以先导出 Word 草稿自己修改：文件名带「草稿」，待补内容标黄。草稿没有通过体检，补完前不要递交；在 Word 里的修改不会同步回软件。"}
            </div>
          </div>
        ),
        onOk: () => void doExport(pdf ? "pdf" : "docx", true, unsaved),
      });
      close = () => offered.destroy();
      return;
    }
    setBlockBanner(null);
    if (r.yellow.length > 0) {
      setConfirm({ kind, items: r.yellow, checked: r.yellow.map(() => false), unsaved });
      return;
    }
    await doExport(kind, false, unsaved);
  };

  const reprobe = async (kind: Kind) => {
    setConverter(null);
    probeRef.current = null;
    setProbing(true);
    const p = await g.run(() => systemApi.pdfConverterProbe(true) as Promise<Probe>, { errorPrefix: "检测转换器失败" });
    setProbing(false);
    if (p) await gated(kind, p);
  };

  const openShowcase = async () => {
    if (!o.hasDoc || o.projectId == null) return;
    let company = "";
    try {
      const c = (await companyApi.forProject(o.projectId)) as { name?: string } | null;
      company = c?.name ?? "";
    } catch {
      company = "";
    }
    setShowcase({ watermark: defaultWatermark(company, dayjs().format("YYYY-MM-DD")), raster: false });
  };

  const runShowcase = async () => {
    if (!showcase || o.projectId == null) return;
    const opts = { watermark: showcase.watermark.trim(), raster: showcase.raster };
    setShowcase(null);
    if (!isDesktop()) {
      message.info("请在桌面端导出（浏览器预览不支持保存对话框）");
      return;
    }
    const path = await saveDialog({ defaultPath: `${o.projectName || "投标文件"}-${typeLabel}（展示版）.pdf`, filters: [KIND_FILTER.pdf] }).catch(() => null);
    if (!path) return;
    const pid = o.projectId;
    setBusy(true);
    const r = await g.run(() => bidApi.exportPdf(pid, o.docType, path, opts, false) as Promise<ExportResult>, { errorPrefix: "导出展示版 PDF 失败" });
    setBusy(false);
    if (!r) return;
    if (!mounted.current) {
      message.success(`展示版已导出：${path}`);
      return;
    }
    let note = `共 ${r.pdfPages ?? 0} 页，每页铺满水印「${opts.watermark}」。仅供展示，没有经过递交检查，不能用于递交。`;
    if (opts.raster) note += ` 每页已转成图片，对方无法复制文字（文件 ${((r.bytes ?? 0) / 1048576).toFixed(1)} MB）。`;
    setExported({ path, title: opts.raster ? "已导出展示版 PDF（防复制）" : "已导出展示版 PDF", note });
  };

  const disabled = !o.hasDoc;
  const loading = busy || probing;
  const office = officeNames();
  const buttons = (
    <>
      <Button data-doc="export-word" disabled={disabled} loading={loading} onClick={() => void gated("docx")}>
        导出 Word
      </Button>
      <Tooltip title={`由本机的 ${office.programs} 把上面那份 Word 转成 PDF，页数、页码与 Word 完全一致`}>
        <Button data-doc="export-pdf" disabled={disabled} loading={loading} onClick={() => void gated("pdf")}>
          导出 PDF
        </Button>
      </Tooltip>
      <Tooltip title="给别人看用：每页铺满水印，没补完也能导出，不能用于递交">
        <Button data-doc="export-showcase" disabled={disabled} loading={loading} onClick={() => void openShowcase()}>
          展示版 PDF
        </Button>
      </Tooltip>
      <Tooltip title={`由本机的 ${office.ofd} 把上面那份 Word 转成 OFD，页数、页码与 Word 完全一致`}>
        <Button data-doc="export-ofd" disabled={disabled} loading={loading} onClick={() => void gated("ofd")}>
          导出 OFD
        </Button>
      </Tooltip>
    </>
  );

  const all = confirm ? confirm.checked.filter(Boolean).length : 0;
  const notices = (
    <>
      {blockBanner && (
        <Alert
          type="error"
          showIcon
          closable
          onClose={() => setBlockBanner(null)}
          style={{ marginBottom: 12 }}
          data-testid="export-block-banner"
          message="存在废标级问题，导出已被阻断"
          description={blockBanner.join("；")}
        />
      )}
      {converter && (
        <Alert
          type="warning"
          showIcon
          closable
          onClose={() => setConverter(null)}
          style={{ marginBottom: 12 }}
          message={`本机无法导出 ${converter.kind === "pdf" ? "PDF" : "OFD"}`}
          description={<div style={{ whiteSpace: "pre-wrap" }}>{converter.text}</div>}
          action={
            <Button size="small" loading={loading} onClick={() => void reprobe(converter.kind)}>
              重新检测
            </Button>
          }
        />
      )}
      <ExportedAlert info={exported} onClose={() => setExported(null)} className="export-notice" />
      <Modal
        open={confirm !== null}
        title="导出前确认"
        width={680}
        maskClosable={false}
        onCancel={() => setConfirm(null)}
        footer={[
          <Button key="back" onClick={() => setConfirm(null)}>
            返回处理
          </Button>,
          <Button
            key="go"
            type="primary"
            danger
            data-testid="yellow-confirm"
            disabled={!confirm || all < confirm.items.length}
            onClick={() => {
              const c = confirm;
              setConfirm(null);
              if (c) void doExport(c.kind, false, c.unsaved);
            }}
          >
            {`我已确认，继续导出（${all}/${confirm?.items.length ?? 0}）`}
          </Button>,
        ]}
      >
        {confirm && (
          <div>
            <Typography.Paragraph>{`没有废标级问题。下面 ${confirm.items.length} 项会影响得分或有风险， 逐条看过并勾选后才能继续导出。`}</Typography.Paragraph>
            {confirm.items.map((it, i) => (
              <div key={`${it.id}-${i}`} style={{ border: `1px solid ${COLORS.warningBorder}`, background: COLORS.warningSoft, borderRadius: 8, padding: 8, marginBottom: 8 }}>
                <Checkbox
                  checked={confirm.checked[i]}
                  onChange={(e) => setConfirm((c) => (c ? { ...c, checked: c.checked.map((v, j) => (j === i ? e.target.checked : v)) } : c))}
                >
                  <b>{it.title}</b>
                </Checkbox>
                {it.detail && <div style={{ fontSize: 12, color: COLORS.mute }}>{it.detail}</div>}
                {it.items && it.items.length > 0 && (
                  <ul style={{ margin: 0, paddingLeft: 20, fontSize: 12 }}>
                    {it.items.map((t, j) => (
                      <li key={j}>{t}</li>
                    ))}
                  </ul>
                )}
              </div>
            ))}
          </div>
        )}
      </Modal>
      <Modal
        open={showcase !== null}
        title="导出展示版 PDF"
        onCancel={() => setShowcase(null)}
        footer={[
          <Button key="cancel" onClick={() => setShowcase(null)}>
            取消
          </Button>,
          <Button key="ok" type="primary" disabled={!showcase || !watermarkOk(showcase.watermark)} onClick={() => void runShowcase()}>
            选择保存位置
          </Button>,
        ]}
      >
        {showcase && (
          <div>
            <Alert type="info" showIcon style={{ marginBottom: 12 }} message="用于给别人看，不能用于递交" description="每一页上、中、下铺三行斜向水印。没补完的内容也能导出，不经过递交前的检查。" />
            <div style={{ marginBottom: 4 }}>水印文字</div>
            <Input
              data-testid="watermark-input"
              value={showcase.watermark}
              maxLength={WATERMARK_MAX}
              showCount
              placeholder="如：仅供展示 · 公司名 · 日期"
              onChange={(e) => setShowcase((s) => (s ? { ...s, watermark: e.target.value } : s))}
            />
            <Checkbox style={{ marginTop: 12 }} checked={showcase.raster} onChange={(e) => setShowcase((s) => (s ? { ...s, raster: e.target.checked } : s))}>
              防复制：每页转成图片
            </Checkbox>
            <div style={{ fontSize: 12, color: COLORS.mute }}>
              对方无法复制文字，水印也删不掉；文件会大很多（600 页约百兆），也不能搜索文字。不勾选时水印在 PDF 编辑器里仍可能被删掉。
            </div>
          </div>
        )}
      </Modal>
    </>
  );
  return { buttons, notices };
}
