// Figures of the generation wizard: outline lines, page targets and estimates.
import { pageTargetFor } from "../editor/longgen/model";

export const DEFAULT_TECH_OUTLINE = [
  "第1章 总体概述", "第2章 技术方案", "第3章 设备技术参数响应", "第4章 实施组织与进度计划",
  "第5章 售后服务方案", "第6章 质量保证措施", "第7章 应急预案与风险管控",
];
export const DEFAULT_BIZ_OUTLINE = [
  "第1章 投标函及投标函附录", "第2章 法定代表人身份证明及授权委托书", "第3章 投标人基本情况与资格证明",
  "第4章 财务状况与信誉证明", "第5章 类似项目业绩", "第6章 商务条款响应与偏离说明", "第7章 付款条件响应",
];

export function outlineLines(text: string): string[] {
  return text.split(/\r?\n/).map((l) => l.trim()).filter((l) => l !== "");
}

/** Titles of a stored outline JSON joined by line breaks; "" when unreadable or empty. */
export function savedOutlineText(json: string | null | undefined): string {
  if (!json) return "";
  try {
    const v = JSON.parse(json) as unknown;
    if (!Array.isArray(v)) return "";
    return v
      .map((n) => (n && typeof n === "object" && typeof (n as { title?: unknown }).title === "string" ? ((n as { title: string }).title).trim() : ""))
      .filter((t) => t !== "")
      .join("\n");
  } catch {
    return "";
  }
}

export function outlineJson(lines: string[]): string {
  return JSON.stringify(lines.map((title) => ({ title })));
}

/** Page target of long generation: the same rule as the long-generation dialog's suggestion. */
export function defaultPageTarget(limit: number | null | undefined): number {
  return pageTargetFor(limit);
}

export function sectionChars(scoringCount: number): number {
  return Math.min(2400, Math.max(400, 400 + 320 * scoringCount));
}

/** Pages of chapter-by-chapter generation from the scoring items per section. */
export function estimatePages(perSection: number[]): number {
  const chars = perSection.reduce((a, n) => a + sectionChars(n), 0);
  return Math.max(1, Math.floor(chars / 800 + 0.5));
}

/** Score text of a coverage row: "12分" stays, "12" gets " 分", empty gives "- 分". */
export function scoreText(score: string | null | undefined): string {
  const s = (score ?? "").trim();
  if (s === "") return "- 分";
  return s.endsWith("分") ? s : `${s} 分`;
}

/** The score of a parse row as the tender wrote it: parse rows carry it in `scoreNorm`, not as a field of their own. */
export interface ScoredRow {
  title?: string;
  scoreNorm?: { raw?: string | null; needsReview?: boolean } | null;
}

/**
 * Label of a scoring item the technical outline has no chapter for: the title alone when the suggestion counts it
 * technical; a note that it is hardly a scoring item when its score is empty, "-" or could not be read; else the hint
 * that it belongs in the business bid.
 */
export function unplacedLabel(id: number, row: ScoredRow | undefined, technicalIds: readonly number[] | undefined): string {
  const title = row?.title || `评分点 #${id}`;
  if (technicalIds?.includes(id)) return title;
  const raw = (row?.scoreNorm?.raw ?? "").trim();
  if (raw === "" || raw === "-" || raw.includes("待人工核") || row?.scoreNorm?.needsReview) return `${title}（分值为空，多半不是评分项）`;
  return `${title}（看起来属于商务标，建议写进商务标）`;
}

export function furthestStep(hasProject: boolean, scoringCount: number | null, hasCoverage: boolean): number {
  if (!hasProject || !scoringCount) return 0;
  return hasCoverage ? 2 : 1;
}
