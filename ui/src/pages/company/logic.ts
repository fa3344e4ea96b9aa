// Pure rules of the company records page: staff certificate text, certificate
// expiry, identity-card masking, certificate numbers and the import summaries.
import dayjs, { type Dayjs } from "dayjs";
import { certUrgency } from "../dashboard/time";

// ---------------------------------------------------------------- staff certificates

export interface StaffCert {
  kind: string;
  grade: string;
  major: string;
  number: string;
  expiry: string;
}

export const CERT_KINDS = ["注册建造师证", "安全生产考核合格证", "职称证", "造价师证", "岗位证书", "注册安全工程师证", "其他"] as const;

const emptyCert = (kind: string): StaffCert => ({ kind, grade: "", major: "", number: "", expiry: "" });

/** The certificates as one text: "kind（grade，专业 …，编号 …，有效期至 …）" joined by "；". */
export function writeCertInfo(list: StaffCert[]): string {
  return list
    .filter((c) => c.kind.trim() !== "")
    .map((c) => {
      const parts: string[] = [];
      if (c.grade.trim()) parts.push(c.grade.trim());
      if (c.major.trim()) parts.push(`专业 ${c.major.trim()}`);
      if (c.number.trim()) parts.push(`编号 ${c.number.trim()}`);
      if (c.expiry.trim()) parts.push(`有效期至 ${c.expiry.trim()}`);
      const kind = c.kind.trim();
      return parts.length > 0 ? `${kind}（${parts.join("，")}）` : kind;
    })
    .join("；");
}

/** Reads the certificate text back into a list; anything unrecognised becomes a kind. */
export function readCertInfo(text: string | null | undefined): StaffCert[] {
  const out: StaffCert[] = [];
  for (const raw of (text ?? "").split("；")) {
    const piece = raw.trim();
    if (!piece) continue;
    if (!piece.includes("（") && piece.includes("、")) {
      for (const k of piece.split("、")) if (k.trim()) out.push(emptyCert(k.trim()));
      continue;
    }
    if (!piece.includes("（") || !piece.endsWith("）")) {
      out.push(emptyCert(piece.replace(/[、,，]+$/u, "").trim()));
      continue;
    }
    const open = piece.indexOf("（");
    const cert = emptyCert(piece.slice(0, open).trim());
    const grades: string[] = [];
    for (const p of piece.slice(open + 1, piece.length - 1).split("，")) {
      const part = p.trim();
      if (!part) continue;
      if (part.startsWith("编号 ")) cert.number = part.slice(3).trim();
      else if (part.startsWith("有效期至 ")) cert.expiry = part.slice(5).trim();
      else if (part.startsWith("专业 ")) cert.major = part.slice(3).trim();
      else grades.push(part);
    }
    cert.grade = grades.join("，");
    out.push(cert);
  }
  return out;
}

/** What a certificate lacks: "等级" for builder, title and safety certificates, "编号" always. */
export function certMissing(c: StaffCert): string[] {
  const miss: string[] = [];
  if (!c.grade.trim() && /建造师|职称|安全/u.test(c.kind)) miss.push("等级");
  if (!c.number.trim()) miss.push("编号");
  return miss;
}

// ---------------------------------------------------------------- certificate expiry

/** A record date (YYYY-MM-DD) as the start of that local day; null when blank or malformed. */
export function localDay(s: string | null | undefined): Dayjs | null {
  if (!s || !/^\d{4}-\d{2}-\d{2}$/.test(s.trim())) return null;
  const d = dayjs(s.trim(), "YYYY-MM-DD");
  return d.isValid() ? d.startOf("day") : null;
}

/**
 * Calendar days from today to the expiry day (0 on the day itself, -1 the day after); null without a
 * date. The dashboard's count (`certUrgency`), so both pages name one figure for one certificate.
 */
export function daysLeft(expire: string | null | undefined, now: Dayjs = dayjs()): number | null {
  if (!localDay(expire)) return null;
  return certUrgency(expire, now.valueOf()).days;
}

export type ExpiryState = "none" | "expired" | "soon" | "valid";

export function expiryState(days: number | null): ExpiryState {
  if (days === null) return "none";
  if (days < 0) return "expired";
  if (days <= 30) return "soon";
  return "valid";
}

/** Counts for the reminder alert over a list of expiry dates. */
export function expiryCounts(dates: Array<string | null | undefined>, now: Dayjs = dayjs()) {
  let expired = 0;
  let soon = 0;
  for (const d of dates) {
    const s = expiryState(daysLeft(d, now));
    if (s === "expired") expired++;
    else if (s === "soon") soon++;
  }
  return { expired, soon };
}

// ---------------------------------------------------------------- identity numbers

export { maskIdCard, scrubIdNumbers } from "../../shared/identity";

// ---------------------------------------------------------------- certificate numbers

/** A certificate number for comparison: no white space, upper case. */
export function certNoKey(n: string | null | undefined): string {
  return (n ?? "").replace(/\s+/gu, "").toUpperCase();
}

export interface CertReading {
  page: number;
  error?: string | null;
  name?: string | null;
  certNo?: string | null;
  issuer?: string | null;
  issueDate?: string | null;
  expireDate?: string | null;
  text?: string | null;
}

export interface CertRow {
  page: number;
  error: string;
  name: string;
  certNo: string;
  issuer: string;
  issueDate: string;
  expireDate: string;
  text: string;
  include: boolean;
  duplicate: boolean;
}

/** Marks duplicates against the existing numbers and earlier results; ticks the usable ones. */
export function markCertResults(existing: Array<string | null | undefined>, results: CertReading[]): CertRow[] {
  const seen = new Set(existing.map(certNoKey).filter((k) => k !== ""));
  return results.map((r) => {
    const key = certNoKey(r.certNo);
    const duplicate = key !== "" && seen.has(key);
    if (key !== "") seen.add(key);
    const row: CertRow = {
      page: r.page,
      error: r.error ?? "",
      name: r.name ?? "",
      certNo: r.certNo ?? "",
      issuer: r.issuer ?? "",
      issueDate: r.issueDate ?? "",
      expireDate: r.expireDate ?? "",
      text: r.text ?? "",
      duplicate,
      include: false,
    };
    row.include = !row.error && (row.name.trim() !== "" || row.certNo.trim() !== "") && !duplicate;
    return row;
  });
}

const DATE_FORM = /^\d{4}-\d{2}-\d{2}$/;

/** The first problem among the ticked rows, or null. */
export function certRowsProblem(rows: CertRow[]): string | null {
  for (const r of rows) {
    if (!r.include) continue;
    if (!r.name.trim()) return `第 ${r.page} 页：证书名称不能为空`;
    if (r.issueDate.trim() && !DATE_FORM.test(r.issueDate.trim())) return `第 ${r.page} 页：发证日期要写成 2024-01-31 这样`;
    if (r.expireDate.trim() && !DATE_FORM.test(r.expireDate.trim())) return `第 ${r.page} 页：有效期至要写成 2024-01-31 这样`;
  }
  return null;
}

/** The import items of the ticked rows. */
export function certImportItems(rows: CertRow[]) {
  const blankNull = (s: string) => (s.trim() ? s.trim() : null);
  return rows
    .filter((r) => r.include)
    .map((r) => ({
      page: r.page,
      input: {
        name: r.name.trim(),
        certNo: r.certNo.trim(),
        issuer: r.issuer.trim(),
        issueDate: blankNull(r.issueDate),
        expireDate: blankNull(r.expireDate),
        imagePath: "",
      },
    }));
}

// ---------------------------------------------------------------- PDF page picker

export interface PdfPage {
  page: number;
  hasText: boolean;
  mentionsLicense: boolean;
}

export type PickMode = "single" | "multiple";

/** The pages chosen when the picker opens. */
export function preselectPages(pages: PdfPage[], mode: PickMode): number[] {
  if (mode === "multiple") return pages.filter((p) => !p.hasText).map((p) => p.page);
  const scan = pages.find((p) => !p.hasText) ?? pages.find((p) => p.mentionsLicense);
  return scan ? [scan.page] : [];
}

/** A click on a page: single mode selects only it; multiple mode toggles it, kept sorted. */
export function clickPage(selected: number[], page: number, mode: PickMode): number[] {
  if (mode === "single") return [page];
  const next = selected.includes(page) ? selected.filter((p) => p !== page) : [...selected, page];
  return next.sort((a, b) => a - b);
}

export function pageTag(p: PdfPage): { label: string; color?: "blue" | "gold" } {
  if (p.mentionsLicense) return { label: "营业执照", color: "blue" };
  if (p.hasText) return { label: "有文字" };
  return { label: "扫描页", color: "gold" };
}

// ---------------------------------------------------------------- folder import

export type FolderTarget = "staff" | "license" | "cert" | "perf" | "finance" | "unknown";

export const FOLDER_CATEGORIES: Array<{ value: FolderTarget; label: string; color: string }> = [
  { value: "staff", label: "人员证件", color: "blue" },
  { value: "license", label: "营业执照", color: "gold" },
  { value: "cert", label: "证书资质", color: "green" },
  { value: "perf", label: "业绩", color: "purple" },
  { value: "finance", label: "财务", color: "cyan" },
  { value: "unknown", label: "待确认", color: "default" },
];

export interface FolderItem {
  rel: string;
  target: FolderTarget;
  title: string;
  person: string;
  role: string;
  year: string;
  reportType: string;
  note: string;
  checked: boolean;
}

const zh = new Intl.Collator("zh-CN");
const catIndex = (t: string) => {
  const i = FOLDER_CATEGORIES.findIndex((c) => c.value === t);
  return i < 0 ? FOLDER_CATEGORIES.length : i;
};

export function sortFolderItems(items: FolderItem[]): FolderItem[] {
  return [...items].sort(
    (a, b) => catIndex(a.target) - catIndex(b.target) || zh.compare(a.person ?? "", b.person ?? "") || zh.compare(a.rel, b.rel),
  );
}

export function folderPicks(items: FolderItem[]) {
  return items
    .filter((i) => i.checked && i.target !== "unknown" && (i.target !== "staff" || (i.person ?? "").trim() !== ""))
    .map(({ rel, target, title, person, role, year, reportType }) => ({ rel, target, title, person, role, year, reportType }));
}

/** The count tags: staff first (people and files), then every other category with ticked rows. */
export function folderCountTags(items: FolderItem[]): Array<{ text: string; color: string }> {
  const ticked = items.filter((i) => i.checked);
  const staff = ticked.filter((i) => i.target === "staff");
  const people = new Set(staff.map((i) => (i.person ?? "").trim()).filter((p) => p !== "")).size;
  const tags = [{ text: `人员 ${people} 人 / 证件 ${staff.length} 份`, color: "blue" }];
  for (const c of FOLDER_CATEGORIES) {
    if (c.value === "staff") continue;
    const n = ticked.filter((i) => i.target === c.value).length;
    if (n > 0) tags.push({ text: `${c.label} ${n}`, color: c.color });
  }
  return tags;
}

export interface FolderImportResult {
  staffFiles: number;
  staffNew: number;
  license: boolean;
  certs: number;
  perfs: number;
  finance: number;
  failed: string[];
}

export function folderImportSummary(r: FolderImportResult): { text: string; warning: string | null } {
  const parts: string[] = [];
  if (r.staffFiles > 0) parts.push(`人员证件 ${r.staffFiles} 份（新建 ${r.staffNew} 人）`);
  if (r.license) parts.push("营业执照");
  if (r.certs > 0) parts.push(`证书 ${r.certs} 份`);
  if (r.perfs > 0) parts.push(`业绩 ${r.perfs} 条`);
  if (r.finance > 0) parts.push(`财务 ${r.finance} 份`);
  const text = `已导入：${parts.length > 0 ? parts.join("、") : "无"}。可点「本机识别证书、合同金额与日期」把证书编号、人员等级与有效期、业绩合同金额与日期补上`;
  const failed = r.failed ?? [];
  return { text, warning: failed.length > 0 ? `${failed.length} 份没导入：${failed.slice(0, 3).join("；")}` : null };
}

// ---------------------------------------------------------------- recognition fill

export interface FillResult {
  scanned: number;
  certsFilled: number;
  staffFilled: number;
  perfFilled: number;
  licenseFilled: boolean;
  empty: number;
  failed: string[];
}

export function fillSummary(r: FillResult): { text: string; warning: string | null } {
  const parts = [`识别 ${r.scanned} 份`, `证书补上 ${r.certsFilled} 份`, `人员证书补上 ${r.staffFilled} 份`];
  if (r.perfFilled > 0) parts.push(`业绩合同补上 ${r.perfFilled} 份（金额、签订与开竣工日期）`);
  if (r.licenseFilled) parts.push("营业执照补上企业信息");
  if (r.empty > 0) parts.push(`${r.empty} 份没读出编号或有效期（请对照扫描件手填）`);
  const failed = r.failed ?? [];
  return {
    text: `${parts.join("，")}。识别可能有误差，请在「证书资质」「人员」「业绩」页对照扫描件核对`,
    warning: failed.length > 0 ? `${failed.length} 份识别失败：${failed.slice(0, 3).join("；")}` : null,
  };
}

// ---------------------------------------------------------------- page state helpers

export interface CompanyLite {
  id: number;
  name: string;
}

/** The company shown on entry: the one asked for, else the first, else none. */
export function pickInitialCompany<T extends CompanyLite>(list: T[], wanted: number | null | undefined): T | null {
  return list.find((c) => wanted != null && c.id === wanted) ?? list[0] ?? null;
}

export const FINANCE_TYPES = [
  { value: "balance", label: "资产负债表" },
  { value: "profit", label: "利润表" },
  { value: "cashflow", label: "现金流量表" },
  { value: "audit", label: "审计报告" },
  { value: "tax", label: "税收证明" },
  { value: "social", label: "社保证明" },
];

export function financeLabel(v: string | null | undefined): string {
  return FINANCE_TYPES.find((t) => t.value === v)?.label ?? v ?? "";
}

export function amountText(amount: number | null | undefined, unit: string | null | undefined): string {
  if (amount === null || amount === undefined || Number.isNaN(amount)) return "—";
  return `${amount}${unit === "yuan" ? " 元" : " 万元"}`;
}

/** What a drop on a file field keeps: the first accepted path (or the first at all), and what to tell. */
export function pickDropped(
  paths: string[],
  accept: readonly string[] | undefined,
  itemName: string,
): { path: string | null; warning: string | null; info: string | null } {
  const extOf = (p: string) => {
    const base = p.slice(Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\")) + 1);
    const i = base.lastIndexOf(".");
    return i >= 0 ? base.slice(i + 1).toLowerCase() : "";
  };
  const fits = accept && accept.length > 0 ? paths.filter((p) => accept.includes(extOf(p))) : paths;
  if (fits.length === 0)
    return { path: null, warning: `${itemName}支持 ${(accept ?? []).map((e) => `.${e}`).join(" / ")}`, info: null };
  return { path: fits[0], warning: null, info: paths.length > 1 ? "这一项只能填一个文件，已取第一个可用的" : null };
}

/** A form value as sent: dates as YYYY-MM-DD or null, numbers or null, other values as text. */
export function formValueOut(kind: string, v: unknown): string | number | null {
  if (kind === "date") {
    if (v === null || v === undefined || v === "") return null;
    if (dayjs.isDayjs(v)) return v.format("YYYY-MM-DD");
    return String(v);
  }
  if (kind === "number") {
    if (v === null || v === undefined || v === "") return null;
    const n = typeof v === "number" ? v : Number(v);
    return Number.isFinite(n) ? n : null;
  }
  if (v === null || v === undefined) return "";
  return String(v).trim() === "" ? "" : String(v);
}

/** Lower-cased extension of a path (after the last "."), empty when none. */
export function extOfPath(p: string): string {
  const base = p.slice(Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\")) + 1);
  const i = base.lastIndexOf(".");
  return i >= 0 ? base.slice(i + 1).toLowerCase() : "";
}

/**
 * Loads thumbnails with `workers` loaders taking pages in order; each image
 * becomes an object URL, all revoked when `stop` is called. `onDone` runs once
 * the last loader has run out of pages (not after `stop`).
 */
export function loadThumbnails(
  pages: number[],
  load: (page: number) => Promise<Blob>,
  onImage: (page: number, url: string) => void,
  workers = 3,
  onDone?: () => void,
): () => void {
  let stopped = false;
  const urls: string[] = [];
  let next = 0;
  const worker = async () => {
    while (!stopped && next < pages.length) {
      const page = pages[next++];
      try {
        const blob = await load(page);
        if (stopped) return;
        const url = URL.createObjectURL(blob);
        urls.push(url);
        onImage(page, url);
      } catch {
        // A failed page keeps its spinner.
      }
    }
  };
  const n = Math.min(workers, pages.length);
  let running = n;
  const ended = () => {
    if (--running === 0 && !stopped) onDone?.();
  };
  for (let i = 0; i < n; i++) void worker().then(ended);
  return () => {
    stopped = true;
    for (const u of urls.splice(0)) URL.revokeObjectURL(u);
  };
}

/** Collects page images and hands them over together, at most every `ms` milliseconds. */
export function thumbBatch(flush: (got: Record<number, string>) => void, ms = 60) {
  let pending: Record<number, string> = {};
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;
  const run = () => {
    timer = null;
    const got = pending;
    pending = {};
    if (!stopped && Object.keys(got).length > 0) flush(got);
  };
  return {
    add(page: number, url: string) {
      if (stopped) return;
      pending[page] = url;
      if (timer === null) timer = setTimeout(run, ms);
    },
    /** Hands over what is pending now. */
    flush() {
      if (timer !== null) clearTimeout(timer);
      run();
    },
    stop() {
      stopped = true;
      if (timer !== null) clearTimeout(timer);
      timer = null;
      pending = {};
    },
  };
}
