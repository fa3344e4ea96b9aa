// Texts of the local recognition prompts and the scanned-page dialog.

/** Page numbers joined by "、"; more than eight show the first eight and " 等 {n}". */
export function pagesText(pages: number[]): string {
  if (pages.length > 8) return `${pages.slice(0, 8).join("、")} 等 ${pages.length}`;
  return pages.join("、");
}

/** A byte count as megabytes with one decimal. */
export function mbText(bytes: number): string {
  return `${((bytes || 0) / 1024 / 1024).toFixed(1)} MB`;
}

/** "约 {s} 秒" below a minute, else "约 {m} 分钟" with one decimal. */
export function secsText(s: number): string {
  if (s < 60) return `约 ${Math.round(s)} 秒`;
  return `约 ${(s / 60).toFixed(1)} 分钟`;
}

/** Download percent from a progress message; stays put without a total. */
export function installPercent(msg: unknown, prev: number): number {
  const m = (msg ?? {}) as { doneBytes?: number; totalBytes?: number };
  const total = Number(m.totalBytes ?? 0);
  if (!(total > 0)) return prev;
  return Math.min(100, Math.floor((Number(m.doneBytes ?? 0) * 100) / total));
}

export interface OcrStatus {
  supported: boolean;
  installed: boolean;
  missingBytes: number;
  totalBytes: number;
  version: string;
}

export const NO_OCR_STATUS: OcrStatus = { supported: false, installed: false, missingBytes: 0, totalBytes: 0, version: "" };

/** The body lines of the component prompt. */
export function ocrPromptLines(st: OcrStatus, allowVision: boolean): string[] {
  const lines: string[] = [];
  if (st.supported) {
    const size = st.missingBytes > 0 ? st.missingBytes : st.totalBytes;
    lines.push(`第一次使用需要下载本地识别组件（约 ${mbText(size)}）。下载后识别在本机完成，不联网、不收费，图片不会发出去。`);
  } else {
    lines.push(`本地识别目前只支持 Windows。${allowVision ? "可以改用视觉模型识别：" : "批量识别证书暂时无法使用，请手动录入。"}`);
  }
  if (allowVision) lines.push("改用视觉模型时，这张图片会发给你在「系统设置 · AI 模型」里配置的服务商，并按其价格计费。");
  return lines;
}

/** The scanned-page facts of an extraction: candidates, the 30% flag, the summary and pages recognised before. */
export function scanInfo(extraction: { scan?: Record<string, unknown>; doc?: unknown } | null) {
  const scan = (extraction?.scan ?? {}) as { ocrPages?: number[]; garbledPages?: number[]; needsConfirm?: boolean; summary?: string };
  const doc = (extraction?.doc ?? {}) as { ocrRecoveredPages?: number[] };
  const ocrPages = Array.isArray(scan.ocrPages) ? scan.ocrPages : [];
  return {
    ocrPages,
    /** The candidates whose text layer is there but cannot be used. */
    garbled: Array.isArray(scan.garbledPages) ? scan.garbledPages.filter((p) => ocrPages.includes(p)) : [],
    needsConfirm: !!scan.needsConfirm,
    summary: String(scan.summary ?? ""),
    recovered: Array.isArray(doc.ocrRecoveredPages) ? doc.ocrRecoveredPages : [],
  };
}

/** What an empty page of the text view says: a layer that is there but cannot be used is not called missing. */
export function emptyPageNote(garbledPages: unknown, page: number): string {
  return Array.isArray(garbledPages) && garbledPages.includes(page)
    ? "（本页有文字层，但文字层乱码、无法使用，不参与解析；可用上方「识别这些页」把它识别出来）"
    : "（本页无文字层，可能是扫描件，不参与解析；可用上方「识别这些页」把它识别出来）";
}

/** The title of the scanned-page question before a parse: pages with an unusable layer are not called pages without one. */
export function scanConfirmTitle(scan: { garbledPages?: unknown }): string {
  return Array.isArray(scan.garbledPages) && scan.garbledPages.length > 0
    ? "这份文件有大量页面读不出文字"
    : "这份文件有大量页面没有文字层";
}

export type ScanNotice =
  | { kind: "candidates"; type: "error" | "warning"; title: string; body: string; recovered: string | null }
  | { kind: "recovered"; title: string }
  | null;

/**
 * What the parse page says about pages without a text layer: the candidates
 * (an error once 30% of the pages lack text), with the pages recognised before
 * named beside them; or, when none is left, only the recognised pages.
 */
export function scanNotice(info: ReturnType<typeof scanInfo>): ScanNotice {
  const recovered = [...new Set(info.recovered)].sort((a, b) => a - b);
  if (info.ocrPages.length > 0)
    return {
      kind: "candidates",
      type: info.needsConfirm ? "error" : "warning",
      title: `${info.summary}（第 ${pagesText(info.ocrPages)} 页）`,
      body: info.needsConfirm
        ? (info.garbled.length > 0 ? "读不出文字的页（没有文字层，或文字层乱码、无法使用）占比已超过 30%，" : "无文字层的页占比已超过 30%，") +
          "评分表 / 资格审查表这类常以图片插入的内容很可能整类缺失。可以逐页识别这些页（默认本机识别、免费，识别结果会标为「存疑」）；也可以用 WPS / Adobe Acrobat 转成文字版 PDF 后重新上传。"
        : "这些页的内容不参与解析，抽取结果可能不完整。可以逐页识别（默认本机识别、免费），或转成文字版 PDF 后重新上传。",
      recovered: recovered.length > 0 ? `已有第 ${pagesText(recovered)} 页由 AI 识别过，它们已经参与解析。` : null,
    };
  if (recovered.length > 0) return { kind: "recovered", title: `第 ${pagesText(recovered)} 页的文字由 AI 识别得来` };
  return null;
}

/** What the recognition dialog calls its candidates: pages with an unusable layer are not called pages without one. */
export function candidatesText(garbled: number[]): { lead: string; count: (n: number) => string } {
  return garbled.length > 0
    ? { lead: "这些页没有文字层或文字层无法使用，本次解析读不到。", count: (n) => `共 ${n} 页读不出文字` }
    : { lead: "这些页没有文字层，本次解析读不到。", count: (n) => `共 ${n} 页无文字层` };
}
