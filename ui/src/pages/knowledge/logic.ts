// Tables and small decisions of the knowledge page.

export const KB_EXTS = ["pdf", "ofd", "docx", "doc", "txt", "md"] as const;

export const DOC_STATES: Record<string, { label: string; color: string }> = {
  uploaded: { label: "待处理", color: "default" },
  chunking: { label: "拆分中", color: "blue" },
  vectorizing: { label: "建索引中", color: "blue" },
  chunked: { label: "待建索引", color: "gold" },
  ready: { label: "已就绪", color: "green" },
  failed: { label: "失败", color: "red" },
};
export const docState = (s: string) => DOC_STATES[s] ?? { label: s, color: "default" };

export const HIT_SOURCES: Record<string, { label: string; color: string; tip: string }> = {
  vector: { label: "按意思", color: "blue", tip: "语义相近（向量检索命中）" },
  keyword: { label: "按字面", color: "purple", tip: "包含查询词（关键词检索命中）" },
  both: { label: "双重命中", color: "green", tip: "语义相近且包含查询词，最可信" },
};
export const hitSource = (s: string) => HIT_SOURCES[s] ?? HIT_SOURCES.vector;

/** The score tag: three decimals, only above 0; green from 0.8, gold from 0.6. */
export function scoreTag(score: number): { text: string; color?: string } | null {
  if (!(score > 0)) return null;
  return { text: score.toFixed(3), color: score >= 0.8 ? "green" : score >= 0.6 ? "gold" : undefined };
}

/** Passages to (re)build: stale ones, plus missing ones once embeddings work. */
export function toRebuild(index: { stale?: number; missing?: number } | undefined, embedReady: boolean): number {
  return (index?.stale ?? 0) + (embedReady ? index?.missing ?? 0 : 0);
}

/** The name shown for a document: its name, else the last part of its path. */
export function docName(d: { name?: string; filePath?: string }): string {
  if (d.name) return d.name;
  const p = d.filePath ?? "";
  return p.slice(Math.max(p.lastIndexOf("\\"), p.lastIndexOf("/")) + 1);
}
