// Labels and number forms of the AI usage section.

export const SCENE_LABELS: Record<string, string> = {
  parse: "解析招标文件",
  gen: "生成标书正文",
  expand: "扩写正文",
  edit: "编辑器改写",
  instruct: "按要求改",
  ask: "问答",
  facts: "提取工程概况",
  revise: "对话改稿",
  kb: "知识库建索引",
  kb_search: "知识库检索",
  ocr: "扫描件识别",
  license_ocr: "营业执照识别",
  test: "连通测试",
  other: "其它",
};

export const KIND_LABELS: Record<string, string> = {
  chat: "对话",
  chat_stream: "对话(流式)",
  embed: "向量化",
  vision: "看图",
};

export const sceneLabel = (s: string) => SCENE_LABELS[s] ?? s;
export const kindLabel = (k: string) => KIND_LABELS[k] ?? k;

/** 1234567 → "1.23M", 15300 → "15.3k", 999 → "999". */
export function compactTokens(n: number): string {
  const v = Number(n) || 0;
  if (v >= 1_000_000) return `${(v / 1_000_000).toFixed(2)}M`;
  if (v >= 1_000) return `${(v / 1_000).toFixed(1)}k`;
  return String(Math.trunc(v));
}

/** "2026-12-17T08:30:05.123+08:00" → "2026-12-17 08:30:05". */
export function logTime(at: string): string {
  return (at ?? "").slice(0, 19).replace("T", " ");
}

export function durationText(ms: number): string {
  return `${((Number(ms) || 0) / 1000).toFixed(1)}s`;
}

/** The short form of an error in the result column: its first 20 characters and "…". */
export function errorShort(error: string): string {
  return `${Array.from(error ?? "").slice(0, 20).join("")}…`;
}

export type Breakdown = "day" | "project" | "scene";

export const BREAKDOWN_TITLES: Record<Breakdown, string> = { day: "日期", project: "项目", scene: "环节" };

export interface UsageRow {
  key: string;
  label: string;
  calls: number;
  failed: number;
  promptTokens: number;
  completionTokens: number;
  totalTokens: number;
}

export interface UsageSummary {
  totalCalls: number;
  totalFailed: number;
  totalTokens: number;
  byDay: UsageRow[];
  byProject: UsageRow[];
  byScene: UsageRow[];
}

export function rowsFor(s: UsageSummary | null, b: Breakdown): UsageRow[] {
  if (!s) return [];
  return b === "day" ? s.byDay ?? [] : b === "project" ? s.byProject ?? [] : s.byScene ?? [];
}

