// What the home page derives from the counters and the project list.
import { countdown, localTime, type Countdown } from "./time";

export interface DashboardStats {
  totalProjects: number;
  activeProjects: number;
  nearDeadline: number;
  deadlineWarnDays: number;
  parsedFiles: number;
  totalFiles: number;
  monthBids: number;
  expiringCerts: number;
  pendingConfirm: number;
  pendingDoubt: number;
  starNegatives: number;
}

export interface BoardProject {
  id: number;
  name: string;
  code?: string;
  category?: string;
  owner?: string;
  deadline?: string | null;
  stage?: string;
  status?: string;
  updatedAt?: string;
}

export interface DeadlineEntry {
  project: BoardProject;
  countdown: Countdown;
  at: number;
}

export const warnDaysOf = (stats: DashboardStats | null | undefined) => stats?.deadlineWarnDays ?? 3;

/** Projects still before their deadline, earliest first, at most six; every status takes part. */
export function deadlineList(projects: BoardProject[], now: number, warnDays: number): DeadlineEntry[] {
  const out: DeadlineEntry[] = [];
  for (const p of projects) {
    const c = countdown(p.deadline, now, warnDays);
    const at = localTime(p.deadline);
    if (c && at !== null && c.days >= 0) out.push({ project: p, countdown: c, at });
  }
  out.sort((a, b) => a.at - b.at);
  return out.slice(0, 6);
}

/** The six projects touched last, by their stored update text. */
export function recentProjects(projects: BoardProject[]): BoardProject[] {
  return [...projects]
    .sort((a, b) => {
      const x = a.updatedAt ?? "";
      const y = b.updatedAt ?? "";
      return x < y ? 1 : x > y ? -1 : 0;
    })
    .slice(0, 6);
}

export type TodoKind = "confirm" | "star" | "deadline" | "cert";

export interface TodoItem {
  kind: TodoKind;
  title: string;
  detail: string;
  target: string;
  projectId?: number;
}

export function todoItems(stats: DashboardStats | null | undefined, deadlines: DeadlineEntry[]): TodoItem[] {
  if (!stats) return [];
  const out: TodoItem[] = [];
  if (stats.pendingConfirm > 0)
    out.push({
      kind: "confirm",
      title: `${stats.pendingConfirm} 条解析结果待确认`,
      detail:
        stats.pendingDoubt > 0
          ? `需人工核对资格项 / 废标项 / 评分点；其中 ${stats.pendingDoubt} 条是你标的「存疑」，复核后再确认`
          : "需人工核对资格项 / 废标项 / 评分点",
      target: "/tender/parse",
    });
  if (stats.starNegatives > 0)
    out.push({
      kind: "star",
      title: `交标前体检发现 ${stats.starNegatives} 项 ★ 条款负偏离`,
      detail: "★条款负偏离可能导致废标，尽快处理",
      target: "/bid/precheck?tab=deviation",
    });
  if (stats.nearDeadline > 0) {
    const first = deadlines[0];
    out.push({
      kind: "deadline",
      title: `${stats.nearDeadline} 个项目 ${warnDaysOf(stats)} 天内截止，待编制`,
      detail: first ? `最紧的是「${first.project.name}」，${first.countdown.text}` : "抓紧编制与定稿，避免错过递交",
      target: "/bid/editor",
      projectId: first?.project.id,
    });
  }
  if (stats.expiringCerts > 0)
    out.push({
      kind: "cert",
      title: `${stats.expiringCerts} 项证件即将到期 / 已过期`,
      detail: "建议尽快办理续期，避免影响投标资格",
      target: "/company/profile",
    });
  return out;
}

/** "解析完成率": a whole percentage when there are tender files, else a bare 0. */
export function parseRate(stats: DashboardStats | null | undefined): { value: number; unit: string } {
  if (!stats || stats.totalFiles <= 0) return { value: 0, unit: "" };
  return { value: Math.round((stats.parsedFiles / stats.totalFiles) * 100), unit: "%" };
}

export function subtitle(stats: DashboardStats | null | undefined): string {
  if (!stats) return "本地业务概览 · 业务数据存本机。";
  return `共 ${stats.totalProjects} 个项目，${stats.activeProjects} 个进行中；${stats.nearDeadline} 个临近截止，${stats.pendingConfirm} 条解析待确认。`;
}
