// Filtering, tab counts and the deadline cell of the projects page.
import { PROJECT_STATUSES } from "../../shared/types";

export const MIN_PASSPHRASE = 8;

export const IMPORT_ACTION_TEXT: Record<string, string> = {
  inserted: "已导入",
  skipped: "已跳过（保留本地）",
  replaced: "已用对方版本替换",
  duplicated: "已作为副本导入",
};

export interface ProjectLike {
  name: string;
  code: string;
  status: string;
  category: string;
  owner: string;
}

/**
 * Whether the project dialog insists on a status or a category. Creating, always; editing, unless the project was
 * stored without one: the back end takes an empty status and category (a project made through the command line
 * has them so), and a dialog that refused them would keep the writer's other edits from being saved.
 */
export function choiceRequired(editing: ProjectLike | null, field: "status" | "category"): boolean {
  return !editing || editing[field] !== "";
}

export interface ProjectFilterState {
  tab: string;
  search: string;
  category?: string;
  owner: string;
}

export function filterProjects<T extends ProjectLike>(rows: T[], f: ProjectFilterState): T[] {
  const q = f.search.toLowerCase();
  return rows.filter(
    (p) =>
      (f.tab === "全部" || p.status === f.tab) &&
      (!f.category || p.category === f.category) &&
      (!f.owner || (p.owner ?? "").includes(f.owner)) &&
      (!q || (p.name ?? "").toLowerCase().includes(q) || (p.code ?? "").toLowerCase().includes(q)),
  );
}

/** Tabs "{status} {count}" with counts over all projects. */
export function statusTabs(rows: ProjectLike[]): Array<{ key: string; label: string }> {
  return ["全部", ...PROJECT_STATUSES].map((s) => ({
    key: s,
    label: `${s} ${s === "全部" ? rows.length : rows.filter((p) => p.status === s).length}`,
  }));
}

const pad = (n: number) => String(n).padStart(2, "0");

/** The deadline cell: local "YYYY-MM-DD HH:mm" and the remaining days; null without a deadline. */
export function deadlineInfo(
  deadline: string | null | undefined,
  warnDays: number,
  now: Date,
): { text: string; remain: string; passed: boolean; danger: boolean } | null {
  if (!deadline) return null;
  const d = new Date(deadline);
  if (Number.isNaN(d.getTime())) return null;
  const text = `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
  const ms = d.getTime() - now.getTime();
  if (ms < 0) return { text, remain: "已截止", passed: true, danger: false };
  const days = Math.floor(ms / 86400000);
  return { text, remain: `剩 ${days} 天`, passed: false, danger: days <= warnDays };
}
