import { systemApi } from "../api";

export interface LocalParam {
  key: string;
  label: string;
  unit: string;
  def: number;
  min: number;
  max: number;
  step: number;
  hint: string;
  inEffect: boolean;
}

export const LOCAL_PARAMS: LocalParam[] = [
  { key: "param.autosaveSec", label: "自动保存间隔", unit: "秒", def: 30, min: 5, max: 600, step: 5, hint: "编辑器草稿自动保存周期", inEffect: true },
  { key: "param.maxParsePages", label: "解析最大页数", unit: "页", def: 800, min: 50, max: 5000, step: 50, hint: "招标文件抽取的页数上限", inEffect: false },
  { key: "param.deadlineWarnDays", label: "截止提醒阈值", unit: "天", def: 3, min: 1, max: 30, step: 1, hint: "投标截止剩余 ≤ 此天数高亮预警", inEffect: true },
];

export const NOT_IN_EFFECT_NOTE = "解析链路暂未消费该设置，保存后不会改变解析行为";

/** Reads a local parameter: clamped into its range; unset, unparsable or unreadable gives the default. */
export async function readLocalParam(key: string, get: (k: string) => Promise<unknown> = systemApi.settingGet): Promise<number> {
  const p = LOCAL_PARAMS.find((x) => x.key === key);
  if (!p) throw new Error(`未定义的本机参数：${key}`);
  let raw: unknown;
  try {
    raw = await get(key);
  } catch {
    return p.def;
  }
  if (typeof raw !== "string" || !/^\s*[+-]?\d+\s*$/.test(raw)) return p.def;
  const n = parseInt(raw, 10);
  if (!Number.isFinite(n)) return p.def;
  return Math.min(p.max, Math.max(p.min, n));
}
