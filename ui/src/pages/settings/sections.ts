// The settings page's sections, in display order, and the scroll tracking
// that decides which one the navigation column marks.

export type SectionKey =
  | "model" | "network" | "params" | "dict" | "layout"
  | "backup" | "collab" | "maintenance" | "usage" | "logs";

export interface Section {
  key: SectionKey;
  label: string;
  description: string;
  group: string;
}

export const FIRST_GROUP = "模型与联网";

export const SECTIONS: readonly Section[] = [
  { key: "model", label: "AI 模型", description: "填写您自己的模型服务密钥；密钥加密后只存本机，AI 调用由本机直连服务商。", group: FIRST_GROUP },
  { key: "network", label: "网络访问说明", description: "这个应用在什么情况下联网、发送了哪些内容、哪些数据只留在本机。", group: FIRST_GROUP },
  { key: "params", label: "系统参数", description: "自动保存间隔、解析页数上限、截止提醒阈值等运行参数。", group: "本机配置" },
  { key: "dict", label: "数据字典", description: "招标类型 / 偏离类型 / 证书类型等下拉选项的维护。", group: "本机配置" },
  { key: "layout", label: "排版设置", description: "Word 导出的正文字号等排版口径。", group: "本机配置" },
  { key: "backup", label: "数据与备份", description: "本机数据库备份导出与恢复（恢复暂存，重启生效）。", group: "数据与协同" },
  { key: "collab", label: "资产协同", description: "企业库 / 知识库 / 素材库打包成资产包，跨机共享与合并。", group: "数据与协同" },
  { key: "maintenance", label: "本地存储维护", description: "正文图片去重压缩、未引用图片清理、知识库索引重建与超期日志裁剪。", group: "数据与协同" },
  { key: "usage", label: "AI 用量与日志", description: "每次 AI 调用的 token 用量与成败留痕（不记录提示词与标书正文）。", group: "运行记录" },
  { key: "logs", label: "操作日志", description: "解析招标文件、导出 Word 等关键动作的本机留痕。", group: "运行记录" },
];

/** Groups in the order of their first section, each with its sections. */
export function sectionGroups(sections: readonly Section[] = SECTIONS): Array<{ group: string; sections: Section[] }> {
  const out: Array<{ group: string; sections: Section[] }> = [];
  for (const s of sections) {
    let g = out.find((x) => x.group === s.group);
    if (!g) out.push((g = { group: s.group, sections: [] }));
    g.sections.push(s);
  }
  return out;
}

/** The section a `tab` query names, or "model". */
export function activeFromTab(tab: string | null | undefined): SectionKey {
  return SECTIONS.some((s) => s.key === tab) ? (tab as SectionKey) : "model";
}

/** Where to scroll so that a section's top sits 12 px below the top. */
export function scrollTargetFor(sectionTop: number): number {
  return Math.max(0, sectionTop - 12);
}

/**
 * The active section while the user scrolls: the last one when within 4 px of
 * the end, else the last whose top is at or above scrollTop + 96 (the first
 * when none is). `tops` are the sections' offsets in display order.
 */
export function activeFromScroll(
  keys: readonly SectionKey[],
  tops: readonly number[],
  scrollTop: number,
  clientHeight: number,
  scrollHeight: number,
): SectionKey {
  if (keys.length === 0) return "model";
  if (scrollTop + clientHeight >= scrollHeight - 4) return keys[keys.length - 1];
  let active = keys[0];
  for (let i = 0; i < keys.length; i++) if (tops[i] <= scrollTop + 96) active = keys[i];
  return active;
}
