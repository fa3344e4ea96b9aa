// Decisions of the upload page, kept apart from the page so they can be tested.

export const TENDER_EXTS = ["pdf", "ofd", "docx", "doc", "zip"] as const;
export const PURCHASE_EXTS = ["xls", "xlsx", "pdf"] as const;

export interface FileLike {
  id: number;
  fileName: string;
  fileKind: string;
  status: string;
  parseError?: string;
  sectionJson?: string;
  fileRole?: string;
}

export interface ItemLike {
  fileId?: number | null;
  confirmStatus?: string;
}

/** True only for one new tender file, no ZIP in the batch and no parsed tender file before. */
export function shouldAutoParse(kind: string, newCount: number, before: FileLike[], zipTookPart: boolean): boolean {
  return (
    kind === "tender" &&
    newCount === 1 &&
    !zipTookPart &&
    !before.some((f) => f.fileKind === "tender" && f.status === "parsed")
  );
}

export function unsupportedText(kind: string, n: number): string {
  return kind === "purchase_list"
    ? `${n} 个文件格式不支持，已忽略（采购清单支持 .xls / .xlsx / .pdf）`
    : `${n} 个文件格式不支持，已忽略（招标文件支持 .pdf / .ofd / .docx / .doc / .zip）`;
}

export interface Saved {
  file: FileLike;
  deduped: boolean;
  dedupOf: string;
}

/** The one toast after a batch: new files and reused ones. */
export function uploadSummary(saved: Saved[]): string {
  const fresh = saved.filter((s) => !s.deduped).length;
  const reused = saved.filter((s) => s.deduped);
  const parts: string[] = [];
  if (fresh > 0) parts.push(`已上传 ${fresh} 个文件`);
  if (reused.length > 0) parts.push(`${reused.length} 个与已有文件内容相同，已复用（${reused.map((r) => r.dedupOf).join("、")}）`);
  return parts.join("；");
}

export interface Stage {
  label: string;
  color: string;
  hint: string;
  percent?: number;
}

/** The stage shown in the progress column: the first rule that applies. */
export function fileStage(f: FileLike, items: ItemLike[], running: { percent: number } | undefined, started: boolean): Stage {
  if (f.fileKind === "purchase_list")
    return {
      label: "已保存",
      color: "cyan",
      hint: "本版本不解析表格文件：它作为项目附件保存并随项目包一起导出，内容不参与要点抽取与偏离表生成",
    };
  if (running)
    return {
      label: `抽取中 ${Math.round(running.percent)}%`,
      color: "processing",
      hint: "正在调用模型抽取六类结构化信息，可到「解析结果」页查看实时进度或取消",
      percent: running.percent,
    };
  if (f.status === "parsing" && !started)
    return { label: "解析已中断", color: "orange", hint: "上次解析没有跑完（通常是软件中途被关闭），到「解析结果」页重新解析即可" };
  if (f.status === "failed")
    return {
      label: "抽取失败",
      color: "red",
      hint: f.parseError ? `失败原因：${f.parseError}` : "上次抽取失败，可到「解析结果」页重试（多为未配 AI 模型密钥）",
    };
  const mine = items.filter((i) => i.fileId === f.id);
  if (mine.length === 0)
    return {
      label: "已上传·待抽取",
      color: "default",
      hint: "文件已存到本机，「解析结果」页左栏现在就能看原文；点「解析」才会抽出评分点/资格项/废标项",
    };
  const confirmed = mine.filter((i) => i.confirmStatus === "confirmed").length;
  if (confirmed === mine.length) return { label: `已确认 ${mine.length} 条`, color: "green", hint: "要点已全部人工核对确认" };
  return { label: `已抽取 ${mine.length} 条`, color: "blue", hint: `还有 ${mine.length - confirmed} 条要点待人工确认` };
}

/**
 * The file's last parse failure as the pages show it, or null. A re-parse that failed leaves the file parsed
 * with the results of its earlier parse, and the reason beside them.
 */
export function fileFailure(f: Pick<FileLike, "status" | "parseError">): string | null {
  if (!f.parseError) return null;
  if (f.status === "failed") return `上次解析失败：${f.parseError}`;
  if (f.status === "parsed") return `上次重新解析失败，仍用之前的解析结果：${f.parseError}`;
  return null;
}

/** Current step of the progress card (0..4) and whether it shows as failed. */
export function progressStep(files: FileLike[], items: ItemLike[]): { current: number; error: boolean } {
  const tender = files.filter((f) => f.fileKind === "tender");
  const failed = tender.some((f) => f.status === "failed");
  if (tender.length === 0) return { current: 0, error: false };
  if (items.length === 0) return { current: 2, error: failed };
  const unconfirmed = items.some((i) => i.confirmStatus !== "confirmed");
  return { current: unconfirmed ? 3 : 4, error: false };
}

export type CheckState = "pending" | "warning" | "ok";

/** The key-sections line of the file check card. */
export function sectionCheck(files: FileLike[]): { state: CheckState; title: string; note: string } {
  const fallback = "评分办法 / 投标人须知 / 废标条款 将在「解析结果」抽取后定位至原文页码";
  let best: { sections: unknown[]; missing: string[]; note: string } | null = null;
  for (const f of files) {
    if (f.fileKind !== "tender" || !f.sectionJson) continue;
    let v: { sections?: unknown[]; missing?: string[]; note?: string };
    try {
      v = JSON.parse(f.sectionJson);
    } catch {
      continue;
    }
    if (!v || !Array.isArray(v.sections) || v.sections.length === 0) continue;
    const missing = Array.isArray(v.missing) ? v.missing.map(String) : [];
    if (!best || missing.length < best.missing.length) best = { sections: v.sections, missing, note: String(v.note ?? "") };
  }
  if (!best) return { state: "pending", title: "关键章节检测：待解析", note: fallback };
  const note = best.note || fallback;
  if (best.missing.length > 0) return { state: "warning", title: `关键章节缺失：${best.missing.join("、")}`, note };
  return { state: "ok", title: `关键章节齐全：识别出 ${best.sections.length} 个章节`, note };
}

export interface FolderReport {
  saved: number;
  deduped: number;
  drawings: number;
  failed: string[];
}

/** The success toast and the warnings after a folder import. */
export function folderReport(
  r: FolderReport,
  text: { files: number; lines: number; useful: number; failed: string[] } | null,
  textError: string | null,
): { success: string; warnings: string[] } {
  const parts = [`已导入 ${r.saved} 个文件`];
  if (r.deduped > 0) parts.push(`${r.deduped} 个与已有文件相同已复用`);
  if (r.drawings > 0) parts.push(`记下 ${r.drawings} 张图纸的目录`);
  if (text && text.files > 0) parts.push(`从 ${text.files} 张图纸读出 ${text.lines} 条文字（${text.useful} 条写标书用得上）`);
  const warnings: string[] = [];
  if (r.failed.length > 0) warnings.push(`${r.failed.length} 个没导入：${r.failed.slice(0, 3).join("；")}`);
  if (textError) warnings.push(`图纸上的文字没读出来：${textError}`);
  if (text && text.failed.length > 0) warnings.push(`${text.failed.length} 张图纸没读出文字：${text.failed.slice(0, 3).join("；")}`);
  return { success: parts.join("，"), warnings };
}

export const FOLDER_KINDS: Array<{ kind: string; label: string; color: string; hint: string }> = [
  { kind: "tender", label: "招标文件", color: "blue", hint: "作为主件，之后解析评分点 / 废标项" },
  { kind: "addendum", label: "补充文件", color: "geekblue", hint: "合同、技术标准、附件、答疑等，随项目保存" },
  { kind: "boq", label: "工程量清单", color: "green", hint: "整理成各专业的主要工程量，写技术标时参考" },
  {
    kind: "drawing",
    label: "图纸",
    color: "purple",
    hint: "记目录和图名；dwg / dxf 读出图上的文字（设计说明、做法、技术指标）给写标书参考。不存文件",
  },
  { kind: "archive", label: "压缩包", color: "default", hint: "zip 已自动解开（同名文件夹已解压的不重复读）；rar / 7z 请先解压" },
  { kind: "skip", label: "不需要", color: "default", hint: "格式不支持" },
];

/** The seal summary of an OFD signature report; null when it has no signature. */
export function sealSummary(report: { signatures?: Array<Record<string, unknown>>; unprotectedFiles?: string[] } | null | undefined) {
  const sigs = report?.signatures ?? [];
  if (sigs.length === 0) return null;
  const tampered = sigs.filter((s) => s.verdict === "tampered").length;
  const unknown = sigs.filter((s) => s.verdict === "unknown").length;
  if (tampered > 0) return { state: "tampered", text: `电子签章：文件签章后被改动（${tampered}/${sigs.length}）` };
  if (unknown > 0) return { state: "unknown", text: `电子签章 ${sigs.length} 个，${unknown} 个无法验证` };
  return { state: "intact", text: `电子签章 ${sigs.length} 个：自签章后未被改动` };
}

/** The tooltip lines of a seal summary. */
export function sealTooltip(report: { signatures?: Array<Record<string, unknown>>; unprotectedFiles?: string[] }): string[] {
  const lines: string[] = [];
  for (const s of report.signatures ?? []) {
    let line = String(s.sealName || s.signer || "电子签章");
    if (s.page) line += ` · 第 ${s.page} 页`;
    if (s.signTime) line += ` · ${s.signTime}`;
    if (s.verdict === "tampered") {
      const changed = [...((s.modifiedFiles as string[]) ?? []), ...((s.missingFiles as string[]) ?? [])];
      line +=
        " 签章后被改动：" +
        (changed.length > 0 ? changed.join("、") : s.signatureOk === false ? "签名值不匹配" : "签章记录的原文已被替换");
    } else if (s.verdict === "unknown" && s.problem) {
      line += ` 无法验证：${s.problem}`;
    }
    lines.push(line);
  }
  const un = report.unprotectedFiles ?? [];
  if (un.length > 0) lines.push(`签章后新增的 ${un.length} 个文件不在签章保护范围内`);
  lines.push("只校验文件自签章后是否被改动，不校验证书是否由可信机构颁发。");
  return lines;
}
