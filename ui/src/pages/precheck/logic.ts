// Pure rules of the pre-submission check page and its five working tabs.
import { isDocType, STAR_UNIMPORTED, type DocTypeEntry } from "../../shared/precheck";
import { COLORS } from "../../theme";

// ---------- check report ----------

export interface Finding {
  id: string;
  section: string;
  level: string;
  title: string;
  detail: string;
  items: string[];
}

export interface Section {
  key: string;
  label: string;
  level: string;
  summary: string;
  red: number;
  yellow: number;
}

export interface ScoreItem {
  scoringId: number;
  title: string;
  score: number;
  maxScore: number;
  reason?: string;
  autoScore?: number;
  manualScore?: number | null;
  state?: string;
}

export interface Score {
  hasScoring: boolean;
  invalidRisk?: boolean;
  unitWarning?: string | null;
  total: number;
  totalAuto: number;
  totalMax: number;
  percent: number;
  formula?: string;
  unscored?: number;
  items: ScoreItem[];
}

export interface Report {
  level: string;
  sections: Section[];
  red: Finding[];
  yellow: Finding[];
  elapsedMs: number;
  blocking?: boolean;
  score?: Score;
  export?: { starNegative?: string[]; starPending?: string[] };
}

export type TabKey = "overview" | "deviation" | "coverage" | "factcheck" | "dedup" | "compliance";

export const TABS: Array<{ key: TabKey; label: string }> = [
  { key: "overview", label: "总览" },
  { key: "deviation", label: "偏离表" },
  { key: "coverage", label: "评分点勾稽" },
  { key: "factcheck", label: "防幻觉核查" },
  { key: "dedup", label: "查重降重" },
  { key: "compliance", label: "合规自检 / 模拟评分" },
];

export function parseTab(v: string | null): TabKey {
  return TABS.some((t) => t.key === v) ? (v as TabKey) : "overview";
}

export function parseDoc(v: string | null): DocTypeEntry["value"] {
  return isDocType(v) ? v : "technical";
}

/** The query string with one parameter set (or removed for null), the others kept in place. */
export function withParam(search: string, key: string, value: string | null): string {
  const p = new URLSearchParams(search);
  if (value === null) p.delete(key);
  else p.set(key, value);
  const s = p.toString();
  return s ? `?${s}` : "";
}

/** "{red} 项废标风险 · {yellow} 项需确认", each part only when above 0. */
export function sectionCountText(red: number, yellow: number): { red?: string; yellow?: string } {
  return {
    red: red > 0 ? `${red} 项废标风险` : undefined,
    yellow: yellow > 0 ? `${yellow} 项需确认` : undefined,
  };
}

export function overviewAlertType(level: string): "error" | "success" | "warning" {
  if (level === "red") return "error";
  if (level === "green") return "success";
  return "warning";
}

export function overviewAlertDescription(level: string): string {
  if (level === "red") return "红色项写进递交文件会当场废标，标书编辑器的导出会被硬阻断，且没有「仍要导出」。";
  if (level === "green") return "各项检查都跑过且没查出问题。仍建议人工复核应答的实质质量。";
  return "黄色项不阻断导出，但导出前要逐条确认过。灰色项是「缺数据没法查」，不等于通过。";
}

export type FindingAction = "removeOrphans" | "reorder" | "importStar" | "open";

export function findingAction(id: string): FindingAction {
  if (id === STAR_UNIMPORTED) return "importStar";
  if (id === "cov.orphan_chapters") return "removeOrphans";
  if (id === "cov.chapter_order") return "reorder";
  return "open";
}

/** Border and background of a finding box: the level colour at alpha 0x44 and 0x0d. */
export function findingBoxColors(color: string): { border: string; background: string } {
  return { border: `${color}44`, background: `${color}0d` };
}

// ---------- Word re-check ----------

export interface RecheckResult {
  paragraphs: number;
  placeholderCount: number;
  placeholders: Array<{ token: string; count: number; snippet: string }>;
  rivals: Array<{ text: string; similarity: number; sourceLabel: string }>;
  suspects: Array<{ claim: string }>;
  factTotal: number;
  hasCompanyAssets: boolean;
}

export function recheckSummary(r: RecheckResult): { type: "error" | "warning" | "success"; text: string } {
  const rivals = r.rivals?.length ?? 0;
  const suspects = r.suspects?.length ?? 0;
  if (rivals > 0 || r.placeholderCount > 0)
    return { type: "error", text: `还有问题：${r.placeholderCount} 处占位符没补，${rivals} 段与同场其他投标人雷同` };
  if (suspects > 0) return { type: "warning", text: `占位符已补完，还有 ${suspects} 条事实声明在企业库里查不到依据` };
  return { type: "success", text: "这三项检查没有发现问题" };
}

export const RECHECK_SUSPECTS_SHOWN = 30;

/** The part of a path after the last "/" or "\". */
export function baseName(path: string): string {
  const i = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return i >= 0 ? path.slice(i + 1) : path;
}

// ---------- deviation ----------

export interface DeviationRow {
  id: number;
  deviationType: string;
  tenderClause: string;
  bidResponse: string;
  result: string;
  materialPage: number | null;
  isStar: number;
}

export const VERDICTS = [
  { value: "pending", label: "待应答", color: "orange" },
  { value: "positive", label: "正偏离", color: "green" },
  { value: "none", label: "无偏离", color: "default" },
  { value: "negative", label: "负偏离", color: "red" },
] as const;

export const DEV_LISTS = [
  { value: "technical", label: "技术偏离", desc: "招标文件「技术参数 / 技术要求」逐条应答，导出时印进技术标的偏离说明表。" },
  {
    value: "business",
    label: "商务偏离",
    desc: "招标文件「商务条款」逐条 + 服务承诺（时限 / 维保期按正文预填），导出时印进商务标的偏离说明表。",
  },
  {
    value: "invalid",
    label: "废标项自查",
    desc: "解析出的废标 / 无效投标条款，逐条核对、确认不会触发后判「无偏离」。本页不印进标书，但 ★ 未核对会阻断导出。",
  },
] as const;

/**
 * The toast after importing clauses into one list. The import also files the parse's disqualification
 * clauses under 废标项自查, and `inserted` counts those too: `here` is how many rows this list gained, so the
 * toast says where the others went instead of promising rows the table does not show.
 */
export function importToast(inserted: number, here: number): string {
  if (inserted <= 0) return "招标文件中的条款均已在表中，无需重复导入";
  const mine = Math.max(0, Math.min(here, inserted));
  if (mine === inserted) return `已从招标文件导入 ${inserted} 条条款占位（废标项在「废标项自查」页），请逐条应答`;
  if (mine === 0) return `已从招标文件导入 ${inserted} 条废标项，都在「废标项自查」页，本页没有新条款`;
  return `已从招标文件导入 ${inserted} 条条款占位：本页 ${mine} 条，另 ${inserted - mine} 条废标项在「废标项自查」页，请逐条应答`;
}

export function isPending(result: string): boolean {
  return result !== "positive" && result !== "none" && result !== "negative";
}

export function verdictOf(result: string) {
  return VERDICTS.find((v) => v.value === result) ?? VERDICTS[0];
}

/** Whether a row passes the verdict column filter (pending matches every pending row). */
export function matchesVerdict(filter: string, result: string): boolean {
  return filter === "pending" ? isPending(result) : filter === result;
}

/** What the deviation dialog's form holds. */
export interface DeviationForm {
  tenderClause: string;
  bidResponse: string;
  result: string;
  materialPage: number | null;
  isStar: boolean;
}

/** The dialog's values for a row, or for a new row (null): empty, pending, ★ off. */
export function deviationFormValues(row: DeviationRow | null): DeviationForm {
  if (!row) return { tenderClause: "", bidResponse: "", result: "pending", materialPage: null, isStar: false };
  return {
    tenderClause: row.tenderClause ?? "",
    bidResponse: row.bidResponse ?? "",
    result: isPending(row.result) ? "pending" : row.result,
    materialPage: row.materialPage ?? null,
    isStar: row.isStar === 1,
  };
}

/** The stored input of what the dialog holds, for the list `deviationType`. */
export function deviationInput(deviationType: string, v: DeviationForm) {
  return {
    deviationType,
    tenderClause: v.tenderClause ?? "",
    bidResponse: v.bidResponse ?? "",
    result: v.result,
    materialPage: typeof v.materialPage === "number" ? v.materialPage : null,
    isStar: v.isStar ? 1 : 0,
  };
}

export interface DeviationCounts {
  positive: number;
  none: number;
  negative: number;
  star: number;
  starNegative: number;
  pending: number;
  starPending: number;
}

export function deviationCounts(rows: DeviationRow[]): DeviationCounts {
  const c: DeviationCounts = { positive: 0, none: 0, negative: 0, star: 0, starNegative: 0, pending: 0, starPending: 0 };
  for (const r of rows) {
    const star = r.isStar === 1;
    if (r.result === "positive") c.positive++;
    else if (r.result === "none") c.none++;
    else if (r.result === "negative") c.negative++;
    else c.pending++;
    if (star) {
      c.star++;
      if (r.result === "negative") c.starNegative++;
      if (isPending(r.result)) c.starPending++;
    }
  }
  return c;
}

/** The question asked before ★ rows are judged "none" in one go; null when no ★ row is selected. */
export function starBatchQuestion(rows: DeviationRow[], ids: number[]): string | null {
  const set = new Set(ids);
  const k = rows.filter((r) => set.has(r.id) && r.isStar === 1).length;
  if (k === 0) return null;
  return `${k} 条 ★ 条款将判为「无偏离」，空着的应答填「完全响应」。确认已逐条核对？`;
}

// ---------- compliance ----------

/** What leaving a score field sends: undefined = nothing, null = clear the manual score. */
export function scoreToSend(edit: number | null | undefined, stored: number | null | undefined): number | null | undefined {
  if (edit === undefined) return undefined;
  const have = stored === undefined ? null : stored;
  if (edit === have) return undefined;
  return edit;
}

export function adviceText(
  scoring: Array<{ title: string; maxScore: number; state?: string }>,
  invalidTitles: string[],
  starNegative: string[],
  starPending: string[],
): string {
  const orNone = (xs: string[]) => (xs.length ? xs.join("；") : "无");
  return [
    `评分点：${scoring.map((s) => `${s.title}(${s.maxScore}分,${s.state ?? ""})`).join("；")}`,
    `废标项：${orNone(invalidTitles)}`,
    `★负偏离：${orNone(starNegative)}`,
    `★待应答：${orNone(starPending)}`,
  ].join("\n");
}

export const QUAL_STATUS: Record<string, { color: string; label: string }> = {
  matched: { color: "green", label: "找到证明" },
  expired: { color: "red", label: "证书到期" },
  missing: { color: "red", label: "缺证明" },
  manual: { color: "default", label: "待人工" },
  acked: { color: "blue", label: "已核对" },
};

export const CHECK_STATUS: Record<string, { color: string; label: string }> = {
  pass: { color: COLORS.success, label: "通过" },
  fail: { color: COLORS.danger, label: "风险" },
  warn: { color: COLORS.warning, label: "留意" },
  todo: { color: COLORS.primary, label: "待录入" },
  manual: { color: COLORS.muteLight, label: "待人工" },
  acked: { color: COLORS.success, label: "已核对" },
};

// ---------- coverage, fact check, duplicates ----------

export function rateColor(rate: number): string {
  if (rate >= 90) return COLORS.success;
  if (rate >= 60) return COLORS.warning;
  return COLORS.danger;
}

export function similarityColor(s: number): string {
  if (s >= 90) return COLORS.danger;
  if (s >= 75) return COLORS.warning;
  return COLORS.warningLight;
}

const HIT_WHERE: Record<string, string> = { manual: "人工标记", section: "章节正文", outline: "仅大纲", content: "正文", none: "—" };

export function hitWhereLabel(v: string): string {
  return HIT_WHERE[v] ?? v;
}

const CLAIM_KINDS: Record<string, string> = {
  amount: "金额",
  qualification: "资质/证书",
  certNo: "证书编号",
  issuer: "发证机构",
  validity: "证书有效期",
  staff: "人员",
  project: "业绩项目",
  perfDate: "业绩日期",
  creditCode: "信用代码",
  legalPerson: "法定代表人",
};

export function claimKindLabel(kind: string): string {
  return CLAIM_KINDS[kind] ?? kind;
}

export function verifiableRate(r: { total: number; verified: number } | null | undefined): number {
  if (!r || r.total <= 0) return 100;
  return Math.round((r.verified * 100) / r.total);
}

const SOURCES: Record<string, string> = {
  rival: "同场其他投标人",
  practice: "做法库·别家标书",
  history: "本机历史标书",
  kb: "知识库",
  material: "素材库",
};

export function sourceLabel(kind: string): string {
  return SOURCES[kind] ?? kind;
}

/** Pairs (and outside matches) drawn at once by the duplicate tab; the rest are a page away. */
export const DEDUP_PAGE = 20;

export const SENSITIVITY = [
  { label: "严格 (60%)", value: 60 },
  { label: "标准 (75%)", value: 75 },
  { label: "宽松 (85%)", value: 85 },
] as const;

/** Score text of a coverage row: "-" for 0 or missing. */
export function coverageScoreText(score: number | string | null | undefined): string {
  if (score === null || score === undefined || score === "" || Number(score) === 0) return "-";
  return String(score);
}
