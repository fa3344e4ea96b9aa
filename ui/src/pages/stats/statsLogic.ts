// Numbers behind the statistics page's hand-drawn charts.
import { COLORS } from "../../theme";

export type Granularity = "week" | "month" | "quarter" | "year";

export const GRANULARITIES: Array<{ value: Granularity; label: string }> = [
  { value: "week", label: "周" },
  { value: "month", label: "月" },
  { value: "quarter", label: "季" },
  { value: "year", label: "年" },
];

export interface PeriodRow { period: string; projects: number; parsed: number; bids: number }
export interface ShareRow { name: string; count: number }

export interface Stats {
  totalProjects: number;
  totalParsed: number;
  totalBids: number;
  totalWins: number;
  winRate: number;
  periods: PeriodRow[];
  byCategory: ShareRow[];
  byStatus: ShareRow[];
}

export const EMPTY_STATS: Stats = {
  totalProjects: 0, totalParsed: 0, totalBids: 0, totalWins: 0, winRate: 0, periods: [], byCategory: [], byStatus: [],
};

export const SERIES = [
  { key: "projects", label: "项目", color: COLORS.primary },
  { key: "parsed", label: "解析", color: COLORS.accent },
  { key: "bids", label: "投标", color: COLORS.success },
] as const;

export const CATEGORY_PALETTE = [COLORS.primary, COLORS.accent, COLORS.success, COLORS.chartViolet, COLORS.danger, COLORS.chartCyan];
export const STATUS_PALETTE = [COLORS.primary, COLORS.warning, COLORS.success, COLORS.chartCyan, COLORS.mute, COLORS.danger];

/** The tallest value over all series and periods, at least 1. */
export function trendPeak(periods: PeriodRow[]): number {
  let peak = 1;
  for (const p of periods) peak = Math.max(peak, p.projects, p.parsed, p.bids);
  return peak;
}

/** A bar's height in pixels: at least 2, 150 for the peak. */
export function barHeight(value: number, peak: number): number {
  return Math.max(2, Math.round((value / peak) * 150));
}

/** Each row's share in whole per cent of max(1, sum); rounded per row. */
export function shares(rows: ShareRow[]): Array<ShareRow & { percent: number }> {
  const total = Math.max(1, rows.reduce((a, r) => a + r.count, 0));
  return rows.map((r) => ({ ...r, percent: Math.round((r.count / total) * 100) }));
}

/** The win rate as shown: per cent with one decimal. */
export function winRateText(rate: number): string {
  return String(Math.round((Number(rate) || 0) * 1000) / 10);
}
