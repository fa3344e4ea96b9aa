// The two figures drawn from project data: the construction schedule (bar chart) and the
// project organisation chart, as SVG text; their default data; and where they belong.
import { scheduleScale } from "./figures";

export const CHART_NAMES = { gantt: "施工进度计划横道图", org: "项目组织机构图" } as const;
export type ChartKind = keyof typeof CHART_NAMES;
const FONT = "SimSun, 宋体, 'Microsoft YaHei', sans-serif";

export interface Task {
  name: string;
  start: number;
  days: number;
}
export interface OrgBox {
  role: string;
  name: string;
  parent: string;
}
export interface Person {
  name: string;
  title: string;
}

const TEMPLATES: Record<string, Array<[string, number, number]>> = {
  改造加固: [["施工准备", 0, 0.05], ["拆除工程", 0.04, 0.15], ["结构加固", 0.12, 0.4], ["加装电梯", 0.2, 0.7], ["机电改造", 0.3, 0.8], ["外立面改造", 0.4, 0.8], ["屋面防水", 0.55, 0.7], ["装饰装修", 0.6, 0.9], ["室外工程", 0.8, 0.93], ["竣工验收", 0.93, 1]],
  市政道路: [["施工准备", 0, 0.06], ["管线迁改", 0.05, 0.2], ["路基工程", 0.15, 0.45], ["排水工程", 0.2, 0.55], ["路面基层", 0.45, 0.7], ["路面面层", 0.7, 0.85], ["交通设施及绿化", 0.8, 0.94], ["竣工验收", 0.94, 1]],
  新建房建: [["施工准备", 0, 0.05], ["土方及基础工程", 0.05, 0.2], ["主体结构工程", 0.18, 0.55], ["二次结构及砌体", 0.45, 0.65], ["屋面工程", 0.55, 0.65], ["机电安装工程", 0.4, 0.85], ["装饰装修工程", 0.6, 0.9], ["室外配套工程", 0.8, 0.93], ["竣工验收", 0.93, 1]],
};

export function templateFor(kind: string): string {
  return ["改造加固", "市政道路", "新建房建"].find((t) => kind.includes(t)) ?? "新建房建";
}

export function defaultSchedule(total: number, kind: string): Task[] {
  return TEMPLATES[templateFor(kind)].map(([name, s, e]) => {
    const start = Math.round(total * s);
    return { name, start, days: Math.max(1, Math.round(total * e) - start) };
  });
}

const ORG: Array<[string, string[], string]> = [
  ["项目经理", ["项目经理", "项目负责人"], ""],
  ["技术负责人", ["技术负责人", "总工"], "项目经理"],
  ["生产经理", ["生产经理", "执行经理"], "项目经理"],
  ["安全负责人", ["安全负责人", "安全总监"], "项目经理"],
  ["商务经理", ["商务经理", "造价"], "项目经理"],
  ["技术部", ["技术员"], "技术负责人"],
  ["质量部", ["质量负责人", "质量员", "质检员"], "技术负责人"],
  ["工程部", ["施工员"], "生产经理"],
  ["物资设备部", ["材料员", "机械员"], "生产经理"],
  ["安全部", ["安全员"], "安全负责人"],
  ["商务合约部", ["预算员", "造价员"], "商务经理"],
  ["综合办公室", ["资料员"], "商务经理"],
];

export function defaultOrg(people: Person[]): OrgBox[] {
  const used = new Set<number>();
  return ORG.map(([role, keys, parent]) => {
    const i = people.findIndex((p, k) => !used.has(k) && keys.some((w) => p.title.includes(w)));
    if (i >= 0) used.add(i);
    return { role, name: i >= 0 ? people[i].name : "", parent };
  });
}

/** People for the chart: a saved team's assigned members first (by role), then all staff. */
export function peopleOf(team: { saved: boolean; slots: Array<{ role: string; staffId: number | null }>; staff: Array<{ id: number; name: string; title: string }> } | null, companyStaff: Person[]): Person[] {
  if (team?.saved) {
    const assigned = team.slots.flatMap((s) => {
      const m = team.staff.find((p) => p.id === s.staffId);
      return m ? [{ name: m.name, title: s.role }] : [];
    });
    return [...assigned, ...team.staff.map((p) => ({ name: p.name, title: p.title }))];
  }
  return companyStaff;
}

export const esc = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

export function scheduleSvg(tasks: Task[], total: number): { svg: string; width: number; height: number } {
  const W = 900;
  const NAME = 170;
  const DAYS = 60;
  const X0 = NAME + DAYS;
  const height = 36 + 30 * Math.max(1, tasks.length) + 1;
  const { step, labels } = scheduleScale(total);
  const colW = (W - X0) / labels.length;
  const t = Math.max(1, total);
  const x = (d: number) => X0 + (Math.min(t, Math.max(0, d)) / t) * (W - X0);
  const fs = colW < 48 ? 10 : 12;
  const parts: string[] = [];
  parts.push(`<rect x="0" y="0" width="${W}" height="${height}" fill="#FFFFFF"/>`);
  parts.push(`<rect x="0" y="0" width="${W}" height="36" fill="#EEF3FF"/>`);
  parts.push(`<text x="${NAME / 2}" y="23" text-anchor="middle" font-size="14" font-weight="bold">工作名称</text>`);
  parts.push(`<text x="${NAME + DAYS / 2}" y="23" text-anchor="middle" font-size="14" font-weight="bold">天数</text>`);
  labels.forEach((l, k) => {
    const cx = X0 + k * colW;
    parts.push(`<line x1="${cx}" y1="0" x2="${cx}" y2="${height}" stroke="#E5E7EB"/>`);
    parts.push(`<text x="${cx + colW / 2}" y="23" text-anchor="middle" font-size="${fs}">${esc(l)}</text>`);
  });
  tasks.forEach((task, i) => {
    const top = 36 + i * 30;
    if (i % 2 === 1) parts.push(`<rect x="0" y="${top}" width="${W}" height="30" fill="#F8FAFF"/>`);
    parts.push(`<text x="8" y="${top + 20}" font-size="13">${esc(task.name)}</text>`);
    parts.push(`<text x="${NAME + DAYS / 2}" y="${top + 20}" text-anchor="middle" font-size="13">${task.days}</text>`);
    const x1 = x(task.start);
    const x2 = x(task.start + task.days);
    parts.push(`<rect x="${x1}" y="${top + 8}" width="${Math.max(2, x2 - x1)}" height="14" rx="2" fill="#1657E0"/>`);
    parts.push(`<line x1="0" y1="${top + 30}" x2="${W}" y2="${top + 30}" stroke="#E5E7EB"/>`);
  });
  parts.push(`<line x1="${NAME}" y1="0" x2="${NAME}" y2="${height}" stroke="#9CA3AF"/>`);
  parts.push(`<line x1="${X0}" y1="0" x2="${X0}" y2="${height}" stroke="#9CA3AF"/>`);
  parts.push(`<rect x="0.5" y="0.5" width="${W - 1}" height="${height - 1}" fill="none" stroke="#6B7280"/>`);
  void step;
  return { svg: wrap(W, height, parts), width: W, height };
}

function wrap(w: number, h: number, parts: string[]): string {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}" font-family="${FONT.replace(/"/g, "&quot;")}">${parts.join("")}</svg>`;
}

export function orgSvg(input: OrgBox[]): { svg: string; width: number; height: number } {
  const boxes = input.filter((b) => b.role.trim() !== "");
  const roles = new Set(boxes.map((b) => b.role));
  const childrenOf = (role: string) => boxes.filter((b) => b.parent === role && b.role !== role);
  const tops = boxes.filter((b) => !b.parent.trim() || !roles.has(b.parent));
  const parts: string[] = [];
  const links: string[] = [];
  let deepest = 0;
  const place = (b: OrgBox, x0: number, depth: number, path: Set<string>): { end: number; cx: number } => {
    deepest = Math.max(deepest, depth);
    const kids = path.has(b.role) ? [] : childrenOf(b.role);
    const y = 20 + depth * 102;
    let end = x0;
    const centres: number[] = [];
    if (kids.length === 0) end = x0 + 120;
    else {
      const next = new Set(path).add(b.role);
      for (const k of kids) {
        const r = place(k, end, depth + 1, next);
        centres.push(r.cx);
        end = r.end;
      }
    }
    const cx = (x0 + end) / 2;
    const left = cx - 52;
    const top = depth === 0;
    parts.push(`<rect x="${left}" y="${y}" width="104" height="56" rx="4" fill="${top ? "#1657E0" : "#FFFFFF"}" stroke="#1657E0" stroke-width="1.5"/>`);
    const color = top ? "#FFFFFF" : "#1F2937";
    parts.push(`<text x="${cx}" y="${y + (b.name ? 24 : 33)}" text-anchor="middle" font-size="14" font-weight="bold" fill="${color}">${esc(b.role)}</text>`);
    if (b.name) parts.push(`<text x="${cx}" y="${y + 44}" text-anchor="middle" font-size="13" fill="${color}">${esc(b.name)}</text>`);
    const mid = y + 56 + 23;
    for (const c of centres) links.push(`<path d="M${cx} ${y + 56} V${mid} H${c} V${y + 102}" fill="none" stroke="#6B7280" stroke-width="1.5"/>`);
    return { end, cx };
  };
  let end = 10;
  for (const t of tops) end = place(t, end, 0, new Set()).end;
  const width = Math.max(end + 10, 300);
  const height = 20 + (deepest + 1) * 102 - 46 + 20;
  return { svg: wrap(width, height, [`<rect x="0" y="0" width="${width}" height="${height}" fill="#FFFFFF"/>`, ...links, ...parts]), width, height };
}

const SLOT_PATTERNS: Record<ChartKind, { strong: RegExp; weak: RegExp | null }> = {
  gantt: { strong: /横道图|进度计划(表|图)|网络计划图/, weak: /进度计划|进度安排|工期计划|工期安排/ },
  org: { strong: /项目(管理)?组织机构|项目管理机构|项目(管理)?班子|管理人员配备|组织机构(图|设置|配置)/, weak: null },
};

/** For each chart not yet in the body: the index of the heading it belongs under, or none. */
export function chartSlots(headings: string[], imageAlts: string[]): Array<{ kind: ChartKind; heading: number }> {
  const out: Array<{ kind: ChartKind; heading: number }> = [];
  for (const kind of ["gantt", "org"] as const) {
    if (imageAlts.includes(CHART_NAMES[kind])) continue;
    const p = SLOT_PATTERNS[kind];
    let i = headings.findIndex((h) => p.strong.test(h));
    if (i < 0 && p.weak) i = headings.findIndex((h) => p.weak!.test(h));
    if (i >= 0) out.push({ kind, heading: i });
  }
  return out;
}

/** Draws an SVG on a white canvas at twice its size and answers the PNG's base64. */
export async function svgToPngBase64(svg: string, width: number, height: number): Promise<string> {
  const img = new Image();
  const loaded = new Promise<void>((resolve, reject) => {
    img.onload = () => resolve();
    img.onerror = () => reject(new Error("图表渲染失败"));
  });
  img.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  await loaded;
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(width * 2);
  canvas.height = Math.round(height * 2);
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("图表渲染失败：拿不到画布");
  ctx.fillStyle = "#FFFFFF";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
  return canvas.toDataURL("image/png").split(",")[1] ?? "";
}
