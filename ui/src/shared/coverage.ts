// Coverage states of a scoring item.

export interface CoverageState {
  key: "answered" | "planned" | "unanswered" | "na";
  label: string;
  color: "success" | "warning" | "error" | "default";
  settled: boolean;
  hint: string;
}

export const COVERAGE_STATES: CoverageState[] = [
  { key: "answered", label: "已应答", color: "success", settled: true, hint: "对应章节的正文已写够内容" },
  { key: "planned", label: "已规划", color: "warning", settled: false, hint: "大纲里排了章节，正文还没写（或写得太少）" },
  { key: "unanswered", label: "未应答", color: "error", settled: false, hint: "大纲和正文里都找不到对应内容，漏答可能直接失分甚至废标" },
  { key: "na", label: "不适用", color: "default", settled: true, hint: "人工判定与本项目无关，不计入应答率" },
];

export function coverageState(key: string): CoverageState | undefined {
  return COVERAGE_STATES.find((s) => s.key === key);
}

/** Rows in a state that is not settled are shown in red. */
export function isUnsettled(key: string): boolean {
  const s = coverageState(key);
  return !!s && !s.settled;
}
