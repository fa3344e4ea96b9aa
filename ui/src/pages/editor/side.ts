// What the side column shows for the paragraph at the cursor and the company data the insert
// menus write: pure functions over the generation sources and the company's records.
import type { GenSource } from "./model";

export interface KbCite {
  chunkId: number;
  label: string;
  excerpt: string;
}
export interface NamedRecord {
  id: number;
  name: string;
}

export interface SourceView {
  scoring: string[];
  kb: Array<{ label: string; tip: string }>;
  /** Cited chunks no longer in the knowledge base. */
  missing: number;
  company: string[];
  staff: number;
  finance: number;
  /** Shown when there is nothing else. */
  empty: string | null;
}

export function sourceView(
  src: GenSource,
  hasValue: boolean,
  scoringTitles: Map<number, string>,
  cites: KbCite[],
  perfs: NamedRecord[],
  certs: NamedRecord[],
): SourceView {
  const scoring = (src.scoring ?? []).map((id) => scoringTitles.get(id) ?? `评分点 #${id}`);
  const kbIds = src.kb ?? [];
  const kb = cites.map((c) => ({ label: c.label, tip: `${c.label}\n\n${c.excerpt}…` }));
  const missing = Math.max(0, kbIds.length - cites.length);
  const name = (list: NamedRecord[], id: number) => list.find((r) => r.id === id)?.name ?? `#${id}`;
  const company = [...(src.perf ?? []).map((id) => `业绩·${name(perfs, id)}`), ...(src.cert ?? []).map((id) => `证书·${name(certs, id)}`)];
  const staff = (src.staff ?? []).length;
  const finance = (src.finance ?? []).length;
  const nothing = scoring.length === 0 && kb.length === 0 && missing === 0 && company.length === 0 && staff === 0 && finance === 0;
  const empty = !nothing
    ? null
    : hasValue
      ? "这一段有来源标记，但引用的资料已不在库中。"
      : "光标所在段落没有来源标记 —— 多半是手写的，或 AI 无依据自行组织的表述，交标前体检会重点核这类段落。";
  return { scoring, kb, missing, company, staff, finance, empty };
}

export const missingLine = (n: number) => `另有 ${n} 段引用的知识库切片已被删除，无法显示出处。`;

export const cutTitle = (t: string, n = 12) => ([...t].length > n ? `${[...t].slice(0, n).join("")}…` : t);

export interface CoverageLine {
  total: number;
  answered: number;
  planned: number;
  unanswered: number;
  notApplicable: number;
}
export function coverageLine(c: CoverageLine): string {
  let s = `已应答 ${c.answered} / ${c.total - c.notApplicable} 条`;
  if (c.planned > 0) s += ` · 已规划 ${c.planned}`;
  if (c.unanswered > 0) s += ` · 未应答 ${c.unanswered}`;
  return s;
}

export interface PerfRecord {
  id: number;
  name: string;
  amount: number | null;
  perfDate: string | null;
}
export interface CertRecord {
  id: number;
  name: string;
  certNo: string;
  expireDate: string | null;
}

export function perfText(p: PerfRecord): string {
  const amount = p.amount !== null && p.amount !== undefined ? `${p.amount} 万元，` : "";
  return `${p.name}（${amount}${p.perfDate ?? ""}）`;
}

export function certText(c: CertRecord): string {
  return `${c.name}（${c.certNo}${c.expireDate ? `，有效期至 ${c.expireDate}` : ""}）`;
}

export const PROFILE_FIELDS = [
  ["name", "企业名称"],
  ["legalPerson", "法定代表人"],
  ["regCapital", "注册资本"],
  ["creditCode", "统一社会信用代码"],
] as const;

export const COMMERCIAL_REMINDERS = ["投标有效期是否满足招标要求", "质量保证期 / 质保金条款", "付款方式与进度款约定", "交货期 / 工期承诺", "售后服务响应时限"];
