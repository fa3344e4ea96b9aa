import { afterAll, describe, expect, it } from "vitest";
import { deadlineList, parseRate, recentProjects, subtitle, todoItems, type DashboardStats } from "./board";
import { BLOCKED_TEXT, doneCount, guideExpanded, nextStep, STEPS, stepDetail, type OnboardingProgress } from "./guide";
import { certUrgency, countdown, localTime } from "./time";

const ZONES = ["Asia/Shanghai", "America/Los_Angeles"];
// The zone of the Node process running the tests; changing TZ takes effect at once.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
const savedTz = env.TZ;
afterAll(() => {
  if (savedTz === undefined) delete env.TZ;
  else env.TZ = savedTz;
});

// A local wall-clock time in the zone under test, as milliseconds.
const at = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();

describe.each(ZONES)("local dates in %s", (zone) => {
  const use = () => {
    env.TZ = zone;
  };

  it("reads a bare date as local midnight, not UTC", () => {
    use();
    // The zone really changed: June is UTC+8 in Shanghai and UTC-7 in Los Angeles.
    expect(new Date(at(2025, 6, 7)).getTimezoneOffset()).toBe(zone === "Asia/Shanghai" ? -480 : 420);
    expect(localTime("2025-06-07")).toBe(at(2025, 6, 7));
    expect(localTime("2025-06-07")).not.toBe(Date.UTC(2025, 5, 7));
    expect(localTime("2025-06-07 17:30")).toBe(at(2025, 6, 7, 17, 30));
    expect(localTime("2025-06-07T17:30:00")).toBe(at(2025, 6, 7, 17, 30));
    for (const bad of ["", "  ", "2025-02-30", "明天", null, 42, "2025-13-01"]) expect(localTime(bad)).toBeNull();
  });

  it("counts down to a deadline", () => {
    use();
    const now = at(2025, 6, 7, 10, 0);
    const rows: [string | null, number, string | null, boolean | null, number | null][] = [
      // deadline, warn days, text, red, days
      ["2025-06-08 12:00", 3, "剩 1天2小时", true, 1],
      ["2025-06-07 10:59", 3, "剩 0小时", true, 0],
      ["2025-06-07 15:00", 3, "剩 5小时", true, 0],
      ["2025-06-10", 3, "剩 2天14小时", true, 2],
      ["2025-06-11 10:00", 3, "剩 4天0小时", false, 4],
      ["2025-06-11 10:00", 4, "剩 4天0小时", true, 4],
      ["2025-06-07 09:00", 3, "已截止", false, -1],
      ["2025-06-07 10:00", 3, "已截止", false, -1],
      ["2025-06-07", 3, "已截止", false, -1],
      [null, 3, null, null, null],
      ["不是日期", 3, null, null, null],
    ];
    for (const [deadline, warn, text, red, days] of rows) {
      const c = countdown(deadline, now, warn);
      if (text === null) expect(c, String(deadline)).toBeNull();
      else expect(c, String(deadline)).toEqual({ text, danger: red, days });
    }
  });

  it("grades certificate expiry", () => {
    use();
    const now = at(2025, 6, 7, 9, 0);
    const rows: [string | null, string, string][] = [
      ["2025-06-06", "expired", "已过期"],
      ["2025-06-07", "soon", "0 天"],
      ["2025-06-08", "soon", "1 天"],
      ["2025-07-07", "soon", "30 天"],
      ["2025-07-08", "later", "31 天"],
      ["2025-08-01", "later", "55 天"],
      [null, "none", "—"],
      ["", "none", "—"],
      ["2025-02-31", "none", "—"],
    ];
    for (const [date, kind, text] of rows) {
      const u = certUrgency(date, now);
      expect([u.kind, u.text], String(date)).toEqual([kind, text]);
    }
  });

  it("lists upcoming deadlines only, earliest first, at most six", () => {
    use();
    const now = at(2025, 6, 7, 12, 0);
    const projects = [
      { id: 1, name: "过期一小时", deadline: "2025-06-07 11:00" },
      { id: 2, name: "后天", deadline: "2025-06-09" },
      { id: 3, name: "明天中午", deadline: "2025-06-08 12:00" },
      { id: 4, name: "无截止", deadline: null },
      ...[10, 11, 12, 13, 14].map((d) => ({ id: d, name: `三月${d}`, deadline: `2025-06-${d}`, status: "已中标" })),
    ];
    const list = deadlineList(projects, now, 3);
    expect(list.map((e) => e.project.id)).toEqual([3, 2, 10, 11, 12, 13]);
    expect(list[0].countdown).toEqual({ text: "剩 1天0小时", danger: true, days: 1 });
  });
});

const stats = (over: Partial<DashboardStats> = {}): DashboardStats => ({
  totalProjects: 0,
  activeProjects: 0,
  nearDeadline: 0,
  deadlineWarnDays: 3,
  parsedFiles: 0,
  totalFiles: 0,
  monthBids: 0,
  expiringCerts: 0,
  pendingConfirm: 0,
  pendingDoubt: 0,
  starNegatives: 0,
  ...over,
});

describe("counters and to-dos", () => {
  it("builds to-dos in order, each only when its count is above zero", () => {
    expect(todoItems(stats(), [])).toEqual([]);
    expect(todoItems(null, [])).toEqual([]);
    const deadlines = [
      { project: { id: 7, name: "甲" }, countdown: { text: "剩 1天2小时", danger: true, days: 1 }, at: 0 },
    ];
    const all = todoItems(
      stats({ pendingConfirm: 4, pendingDoubt: 1, starNegatives: 2, nearDeadline: 1, expiringCerts: 3, deadlineWarnDays: 5 }),
      deadlines,
    );
    expect(all.map((t) => [t.title, t.target, t.projectId])).toEqual([
      ["4 条解析结果待确认", "/tender/parse", undefined],
      ["交标前体检发现 2 项 ★ 条款负偏离", "/bid/precheck?tab=deviation", undefined],
      ["1 个项目 5 天内截止，待编制", "/bid/editor", 7],
      ["3 项证件即将到期 / 已过期", "/company/profile", undefined],
    ]);
    expect(all[0].detail).toContain("其中 1 条是你标的「存疑」");
    expect(all[2].detail).toBe("最紧的是「甲」，剩 1天2小时");
    const plain = todoItems(stats({ pendingConfirm: 1, nearDeadline: 2 }), []);
    expect(plain.map((t) => t.detail)).toEqual(["需人工核对资格项 / 废标项 / 评分点", "抓紧编制与定稿，避免错过递交"]);
  });

  it("computes the parse rate and the subtitle", () => {
    expect(parseRate(stats())).toEqual({ value: 0, unit: "" });
    expect(parseRate(stats({ parsedFiles: 2, totalFiles: 3 }))).toEqual({ value: 67, unit: "%" });
    expect(subtitle(null)).toBe("本地业务概览 · 业务数据存本机。");
    expect(subtitle(stats({ totalProjects: 3, activeProjects: 2, nearDeadline: 1, pendingConfirm: 5 }))).toBe(
      "共 3 个项目，2 个进行中；1 个临近截止，5 条解析待确认。",
    );
  });

  it("orders recent projects by their update text", () => {
    const ps = Array.from({ length: 8 }, (_, i) => ({ id: i, name: `p${i}`, updatedAt: `2025-03-0${i + 1} 10:00:00` }));
    expect(recentProjects(ps).map((p) => p.id)).toEqual([7, 6, 5, 4, 3, 2]);
  });
});

const progress = (over: Partial<OnboardingProgress> = {}): OnboardingProgress => ({
  projectId: null,
  stepModel: false,
  stepCompany: false,
  companyExists: false,
  certCount: 0,
  stepProject: false,
  projectCount: 0,
  stepFile: false,
  tenderFileCount: 0,
  stepParse: false,
  scoringTotal: 0,
  scoringConfirmed: 0,
  stepDraft: false,
  draftChars: 0,
  stepHealth: false,
  healthEvaluated: false,
  starNegatives: 0,
  uncovered: 0,
  suspect: 0,
  dupPairs: 0,
  stepExport: false,
  everExported: false,
  ...over,
});

describe("the guide", () => {
  it("blocks steps 4 to 8 without a project", () => {
    const p = progress({ stepModel: true });
    expect(STEPS.slice(3).map((s) => stepDetail(p, s))).toEqual(Array(5).fill(BLOCKED_TEXT));
    expect(nextStep(p)?.key).toBe("company");
    expect(stepDetail(p, STEPS[0])).toBe("已填写模型密钥，AI 功能可用");
  });

  it("chooses each step's line", () => {
    const p = progress({ projectId: 1, companyExists: true, scoringTotal: 10, scoringConfirmed: 7, draftChars: 320 });
    const lines = Object.fromEntries(STEPS.map((s) => [s.key, stepDetail(p, s)]));
    expect(lines.company).toMatch(/^已有企业主体，还缺资质证书/);
    expect(lines.parse).toBe("10 条评分点只确认了 7 条，逐条核对原文出处后确认到八成算完成");
    expect(lines.draft).toBe("标书正文才 320 字，继续补充到能交的篇幅");
    expect(lines.health).toBe("等有了标书正文再体检（现在还没有可检的内容）");
    const h = progress({ projectId: 1, healthEvaluated: true, starNegatives: 1, uncovered: 2 });
    expect(stepDetail(h, STEPS[6])).toBe("★负偏离 1 · 未覆盖评分点 2 · 疑似编造 0 · 雷同段 0，逐项处理完这步才算过");
  });

  it("opens only while the user is new", () => {
    const p = progress();
    expect(guideExpanded({ dismissed: null, graduated: false, peek: false }, p)).toBeNull();
    expect(guideExpanded({ dismissed: false, graduated: false, peek: false }, p)).toBe(true);
    expect(guideExpanded({ dismissed: true, graduated: false, peek: false }, p)).toBe(false);
    expect(guideExpanded({ dismissed: true, graduated: false, peek: true }, p)).toBe(true);
    expect(guideExpanded({ dismissed: false, graduated: true, peek: false }, p)).toBe(false);
    expect(guideExpanded({ dismissed: false, graduated: false, peek: false }, progress({ everExported: true }))).toBe(false);
    const all = progress({
      projectId: 1,
      stepModel: true,
      stepCompany: true,
      stepProject: true,
      stepFile: true,
      stepParse: true,
      stepDraft: true,
      stepHealth: true,
      stepExport: true,
    });
    expect(doneCount(all)).toBe(8);
    expect(nextStep(all)).toBeNull();
    expect(guideExpanded({ dismissed: false, graduated: false, peek: false }, all)).toBe(false);
  });
});
