// Pure rules of the material and practice library pages.

export interface MaterialCategory {
  value: string;
  label: string;
  color?: string;
}

export const MATERIAL_CATEGORIES: MaterialCategory[] = [
  { value: "", label: "全部" },
  { value: "case", label: "项目案例", color: "blue" },
  { value: "product_doc", label: "产品文档", color: "green" },
  { value: "tech_param", label: "技术参数", color: "gold" },
  { value: "image", label: "图片", color: "purple" },
];

/** Label and tag colour of a stored category; an unknown one shows as itself. */
export function categoryTag(value: string): { label: string; color?: string } {
  const c = MATERIAL_CATEGORIES.find((x) => x.value === value && x.value !== "");
  return c ? { label: c.label, color: c.color } : { label: value };
}

export const ATTACHMENT_TYPES = ["png", "jpg", "jpeg", "gif", "pdf", "ofd", "doc", "docx", "xls", "xlsx", "ppt", "pptx"];
export const ATTACHMENT_HINT = "素材附件支持 .png / .jpg / .jpeg / .gif / .pdf / .ofd / .doc / .docx / .xls / .xlsx / .ppt / .pptx";
export const ONE_ATTACHMENT_NOTE = "附件只能有一个，已取第一个可用文件";

/** The part after the last "/" or "\". */
export function baseName(path: string): string {
  const i = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return i >= 0 ? path.slice(i + 1) : path;
}

const extOf = (path: string) => {
  const name = baseName(path);
  const i = name.lastIndexOf(".");
  return i >= 0 ? name.slice(i + 1).toLowerCase() : "";
};

/** The dropped file to attach and the notes to show. */
export function pickAttachment(paths: string[]): { path: string | null; warning?: string; info?: string } {
  const path = paths.find((p) => ATTACHMENT_TYPES.includes(extOf(p))) ?? null;
  const out: { path: string | null; warning?: string; info?: string } = { path };
  if (!path) out.warning = ATTACHMENT_HINT;
  if (path && paths.length > 1) out.info = ONE_ATTACHMENT_NOTE;
  return out;
}

/** Tags split at "," and "，", trimmed, empties dropped. */
export function splitTags(tags: string | null | undefined): string[] {
  return (tags ?? "")
    .split(/[,，]/)
    .map((t) => t.trim())
    .filter(Boolean);
}

export interface MaterialLike {
  id: number;
  category: string;
  createdAt?: string;
}

/** Items per category value, "" counting all. */
export function categoryCounts(items: MaterialLike[]): Record<string, number> {
  const out: Record<string, number> = { "": items.length };
  for (const c of MATERIAL_CATEGORIES) if (c.value) out[c.value] = 0;
  for (const it of items) out[it.category] = (out[it.category] ?? 0) + 1;
  return out;
}

/** The chosen category's items, newest first. */
export function visibleItems<T extends MaterialLike>(items: T[], category: string): T[] {
  return items
    .filter((i) => !category || i.category === category)
    .sort((a, b) => {
      const x = a.createdAt ?? "";
      const y = b.createdAt ?? "";
      return x < y ? 1 : x > y ? -1 : b.id - a.id;
    });
}

export interface MaterialInput {
  category: string;
  title: string;
  content: string;
  filePath: string;
  tags: string;
}

export interface MaterialForm {
  category?: string;
  title?: string;
  content?: string;
  filePath?: string;
  tags?: string;
  companyId?: number | null;
}

const blankToEmpty = (s: string | undefined) => (s && s.trim() ? s : "");

export function materialInput(f: MaterialForm): MaterialInput {
  return {
    category: f.category ?? "case",
    title: f.title ?? "",
    content: blankToEmpty(f.content),
    filePath: blankToEmpty(f.filePath),
    tags: blankToEmpty(f.tags),
  };
}

/** The calls a save makes: an edit sends the owner only when it changed. */
export function materialSavePlan(
  editing: { id: number; companyId?: number | null } | null,
  owner: number | null,
): { kind: "create"; companyId: number | null } | { kind: "update"; setCompany: boolean } {
  if (!editing) return { kind: "create", companyId: owner };
  return { kind: "update", setCompany: (editing.companyId ?? null) !== owner };
}

// ---- practice library --------------------------------------------------

export const PRACTICE_TYPES = ["docx", "doc", "pdf", "ofd", "txt", "md"];
export const GENERIC_OWNER_LABEL = "通用参考（别家标书 / 公开样本）";

export function practiceOwnerOptions(companies: { id: number; name: string }[]) {
  return [
    ...companies.map((c, i) => ({ value: c.id, label: i === 0 ? `${c.name}（本单位）` : c.name })),
    { value: 0, label: GENERIC_OWNER_LABEL },
  ];
}

/** The toast and the failure lines after importing several files. */
export function importSummary(results: { path: string; error?: string }[]): { toast: string | null; failures: string[] } {
  const ok = results.filter((r) => r.error === undefined).length;
  return {
    toast: ok > 0 ? `已导入 ${ok} 份，请核对每份的章节归类和旧项目信息` : null,
    failures: results.filter((r) => r.error !== undefined).map((r) => `${baseName(r.path)}：${r.error}`),
  };
}

/** A section shows "展开全文" only when its text runs past the preview. */
export const needsExpand = (chars: number, preview: string, loaded: boolean) => !loaded && chars > Array.from(preview).length;
