// Tables shared by the tender pages: file roles, project statuses and categories.

export interface RoleEntry {
  value: "main" | "addendum" | "qa";
  label: string;
  hint: string;
}

export const FILE_ROLES: RoleEntry[] = [
  { value: "main", label: "主件", hint: "正式发布的招标文件本体" },
  { value: "addendum", label: "补遗", hint: "晚于主件发布，同名条目以补遗为准" },
  { value: "qa", label: "答疑澄清", hint: "优先级最高，覆盖主件与补遗的同名条目" },
];

/** The role entry of a file; a file without a known role counts as the main file. */
export function roleOf(role: string | null | undefined): RoleEntry {
  return FILE_ROLES.find((r) => r.value === role) ?? FILE_ROLES[0];
}

export const PROJECT_STATUSES = ["进行中", "待编制", "已定稿", "已开标", "已中标", "已流标"] as const;
export const CREATE_STATUSES = ["进行中", "待编制"] as const;

export const STATUS_COLORS: Record<string, string> = {
  进行中: "processing",
  待编制: "default",
  已定稿: "purple",
  已开标: "cyan",
  已中标: "success",
  已流标: "error",
};

export const PROJECT_CATEGORIES = ["货物", "工程", "服务"] as const;

export const CATEGORY_COLORS: Record<string, string> = { 货物: "blue", 工程: "orange", 服务: "green" };

/** Lower-cased extension of a path: the text after the last "."; empty when none. */
export function extOf(path: string): string {
  const base = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  const i = base.lastIndexOf(".");
  return i >= 0 ? base.slice(i + 1).toLowerCase() : "";
}

/** Splits paths into those with an accepted extension and the count of the others. */
export function filterByExt(paths: string[], accepted: readonly string[]): { ok: string[]; rejected: number } {
  const ok = paths.filter((p) => accepted.includes(extOf(p)));
  return { ok, rejected: paths.length - ok.length };
}

/** Byte size as "{n} B", "{x} KB" or "{x} MB" (1024-based, one decimal). */
export function formatSize(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1024 / 1024).toFixed(1)} MB`;
}
