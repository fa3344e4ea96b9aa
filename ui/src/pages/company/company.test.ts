import dayjs from "dayjs";
import { certUrgency } from "../dashboard/time";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  amountText,
  certImportItems,
  certMissing,
  certNoKey,
  certRowsProblem,
  clickPage,
  daysLeft,
  expiryCounts,
  expiryState,
  fillSummary,
  financeLabel,
  folderCountTags,
  folderImportSummary,
  folderPicks,
  formValueOut,
  markCertResults,
  maskIdCard,
  pageTag,
  pickDropped,
  pickInitialCompany,
  preselectPages,
  readCertInfo,
  scrubIdNumbers,
  sortFolderItems,
  writeCertInfo,
  type CertRow,
  type FolderItem,
  type StaffCert,
} from "./logic";
import { installPercent, mbText, ocrPromptLines, pagesText, scanInfo, secsText } from "../../shared/ocrText";

const cert = (o: Partial<StaffCert>): StaffCert => ({ kind: "", grade: "", major: "", number: "", expiry: "", ...o });

describe("staff certificate text", () => {
  it.each([
    ["注册建造师证（一级，专业 建筑工程，编号 京111，有效期至 2027-01-31）", [cert({ kind: "注册建造师证", grade: "一级", major: "建筑工程", number: "京111", expiry: "2027-01-31" })]],
    ["职称证、岗位证书", [cert({ kind: "职称证" }), cert({ kind: "岗位证书" })]],
    ["注册建造师证（一级，编号 1", [cert({ kind: "注册建造师证（一级，编号 1" })]],
    ["安全员，", [cert({ kind: "安全员" })]],
    ["职称证（高级，工程师，编号 9）；；岗位证书", [cert({ kind: "职称证", grade: "高级，工程师", number: "9" }), cert({ kind: "岗位证书" })]],
    ["", []],
  ])("reads %j", (text, want) => {
    expect(readCertInfo(text)).toEqual(want);
  });

  it("writes parts in order, drops blank kinds and joins with ；", () => {
    const list = [
      cert({ kind: " 注册建造师证 ", grade: "二级", number: " A 1 ", expiry: "2026-05-01" }),
      cert({ kind: "", number: "lost" }),
      cert({ kind: "岗位证书" }),
    ];
    expect(writeCertInfo(list)).toBe("注册建造师证（二级，编号 A 1，有效期至 2026-05-01）；岗位证书");
  });

  it("round-trips two kinds joined by 、 into ；", () => {
    expect(writeCertInfo(readCertInfo("职称证、岗位证书"))).toBe("职称证；岗位证书");
    const full = "注册建造师证（一级，专业 市政，编号 X，有效期至 2027-01-31）";
    expect(writeCertInfo(readCertInfo(full))).toBe(full);
  });

  it.each([
    [cert({ kind: "注册建造师证" }), ["等级", "编号"]],
    [cert({ kind: "岗位证书" }), ["编号"]],
    [cert({ kind: "安全生产考核合格证", number: "1" }), ["等级"]],
    [cert({ kind: "职称证", grade: "中级", number: "2" }), []],
  ])("flags what %j lacks", (c, want) => {
    expect(certMissing(c)).toEqual(want);
  });
});

describe("certificate expiry (local days, Asia/Shanghai)", () => {
  const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
  const before = env.TZ;
  beforeAll(() => {
    env.TZ = "Asia/Shanghai";
  });
  afterAll(() => {
    env.TZ = before;
  });
  // Midday, so the time of day counts; computed inside each case, after the zone is set.
  const midday = () => dayjs("2026-03-10T12:00:00");
  const offsets: Record<string, number> = {};
  const day = (n: number) => {
    const key = `+${n}d`;
    offsets[key] = n;
    return key;
  };
  // Calendar days, as the dashboard counts them: at midday a date 30 days ahead is "30 天后到期".
  it.each([
    [day(0), 0, "soon"],
    [day(-1), -1, "expired"],
    [day(30), 30, "soon"],
    [day(31), 31, "valid"],
    ["", null, "none"],
    ["2026/03/10", null, "none"],
  ])("%s → %s days, %s", (d, n, state) => {
    const now = midday();
    expect(now.utcOffset()).toBe(480);
    const date = d in offsets ? now.add(offsets[d], "day").format("YYYY-MM-DD") : d;
    const left = daysLeft(date, now);
    expect(left).toBe(n);
    expect(Object.is(left, -0)).toBe(false);
    expect(expiryState(left)).toBe(state);
  });

  it("counts all but the valid one for the alert", () => {
    const now = midday();
    const at = (n: number) => now.add(n, "day").format("YYYY-MM-DD");
    expect(expiryCounts([at(0), at(-1), at(30), at(31), null], now)).toEqual({ expired: 1, soon: 2 });
  });

  it("counts the days as the dashboard does", () => {
    const now = midday();
    for (const n of [-3, -1, 0, 1, 14, 15, 30, 31, 60]) {
      const date = now.add(n, "day").format("YYYY-MM-DD");
      expect(daysLeft(date, now), date).toBe(certUrgency(date, now.valueOf()).days);
    }
  });

  it("takes the date as a local calendar day", () => {
    // Just after local midnight: the date of today still has 0 days left.
    expect(daysLeft("2026-03-10", dayjs("2026-03-10T00:30:00"))).toBe(0);
    expect(daysLeft("2026-03-10", dayjs("2026-03-10T23:59:00"))).toBe(0);
    // From the next midnight on, yesterday's date is expired.
    expect(daysLeft("2026-03-09", dayjs("2026-03-10T00:00:01"))).toBe(-1);
  });
});

describe("identity numbers", () => {
  it.each([
    ["110101199003071234", "1101********1234"],
    ["11010119900307123X", "1101********123X"],
    ["123456", "123456"],
    ["1234567", "1234567"],
    ["12345678", "1234********5678"],
    ["", "—"],
    [null, "—"],
  ])("masks %j as %j", (v, want) => {
    expect(maskIdCard(v)).toBe(want);
  });

  it("scrubs numbers out of report text", () => {
    expect(scrubIdNumbers("保存失败：身份证 110101199003071234 已存在")).toBe("保存失败：身份证 1101********1234 已存在");
    expect(scrubIdNumbers("x=11010119900307123x;y=110101900307123")).toBe("x=1101********123x;y=1101********7123");
    // Longer digit runs (timestamps, amounts) stay.
    expect(scrubIdNumbers("id 1234567890123456789012")).toBe("id 1234567890123456789012");
  });
});

describe("certificate numbers and import rows", () => {
  it("normalises blanks and case", () => {
    expect(certNoKey(" ab 12\tc ")).toBe("AB12C");
  });

  it("marks duplicates against existing and earlier results, ticks usable rows", () => {
    const rows = markCertResults(
      ["JZ-001"],
      [
        { page: 1, name: "资质证书", certNo: "jz - 001" },
        { page: 2, name: "安全许可证", certNo: "AQ 9" },
        { page: 3, name: "另一张", certNo: "aq9" },
        { page: 4, name: "", certNo: "" },
        { page: 5, error: "读不出", name: "x", certNo: "Q" },
        { page: 6, name: "无编号证书", certNo: "" },
      ],
    );
    expect(rows.map((r) => [r.page, r.duplicate, r.include])).toEqual([
      [1, true, false],
      [2, false, true],
      [3, true, false],
      [4, false, false],
      [5, false, false],
      [6, false, true],
    ]);
  });

  const row = (o: Partial<CertRow>): CertRow => ({
    page: 1, error: "", name: "证", certNo: "", issuer: "", issueDate: "", expireDate: "", text: "", include: true, duplicate: false, ...o,
  });
  it.each([
    [[row({ page: 3, name: " " })], "第 3 页：证书名称不能为空"],
    [[row({ page: 2, issueDate: "2024/01/31" })], "第 2 页：发证日期要写成 2024-01-31 这样"],
    [[row({ page: 4, expireDate: "2024-1-31" })], "第 4 页：有效期至要写成 2024-01-31 这样"],
    [[row({ page: 2, include: false, expireDate: "2024/01/31" }), row({ page: 5 })], null],
    [[row({ page: 1, name: "", include: false }), row({ page: 7, name: "" }), row({ page: 8, issueDate: "x" })], "第 7 页：证书名称不能为空"],
  ])("validates %#", (rows, want) => {
    expect(certRowsProblem(rows)).toBe(want);
  });

  it("sends ticked rows trimmed, blank dates as null", () => {
    const items = certImportItems([
      row({ page: 2, name: " 甲 ", certNo: " 1 ", issuer: " 局 ", issueDate: " ", expireDate: " 2027-01-01 " }),
      row({ page: 3, include: false }),
    ]);
    expect(items).toEqual([
      { page: 2, input: { name: "甲", certNo: "1", issuer: "局", issueDate: null, expireDate: "2027-01-01", imagePath: "" } },
    ]);
  });
});

describe("page picker", () => {
  const pages = [
    { page: 1, hasText: true, mentionsLicense: false },
    { page: 2, hasText: true, mentionsLicense: true },
    { page: 3, hasText: false, mentionsLicense: false },
    { page: 4, hasText: false, mentionsLicense: false },
  ];
  it.each([
    [pages, "multiple", [3, 4]],
    [pages, "single", [3]],
    [pages.slice(0, 2), "single", [2]],
    [pages.slice(0, 2), "multiple", []],
    [pages.slice(0, 1), "single", []],
  ] as const)("preselects %#", (p, mode, want) => {
    expect(preselectPages([...p], mode)).toEqual(want);
  });
  it("clicks select one page or toggle sorted", () => {
    expect(clickPage([3, 4], 1, "single")).toEqual([1]);
    expect(clickPage([3, 4], 1, "multiple")).toEqual([1, 3, 4]);
    expect(clickPage([1, 3, 4], 3, "multiple")).toEqual([1, 4]);
  });
  it("tags pages", () => {
    expect(pages.map((p) => pageTag(p).label)).toEqual(["有文字", "营业执照", "扫描页", "扫描页"]);
  });
});

describe("folder import", () => {
  const item = (o: Partial<FolderItem>): FolderItem => ({
    rel: "a.pdf", target: "cert", title: "", person: "", role: "", year: "", reportType: "", note: "", checked: true, ...o,
  });
  const items = [
    item({ rel: "z/财务.pdf", target: "finance" }),
    item({ rel: "人员/王五/身份证.jpg", target: "staff", person: "王五" }),
    item({ rel: "杂项.txt", target: "unknown", checked: false }),
    item({ rel: "人员/李四/证.pdf", target: "staff", person: "李四" }),
    item({ rel: "人员/李四/合同.pdf", target: "staff", person: " 李四 " }),
    item({ rel: "人员/无名.pdf", target: "staff", person: " " }),
    item({ rel: "执照.pdf", target: "license" }),
  ];
  it("sorts by category, person and path", () => {
    expect(sortFolderItems(items).map((i) => i.rel)).toEqual([
      "人员/无名.pdf",
      "人员/李四/合同.pdf",
      "人员/李四/证.pdf",
      "人员/王五/身份证.jpg",
      "执照.pdf",
      "z/财务.pdf",
      "杂项.txt",
    ]);
  });
  it("picks ticked known rows with names for staff", () => {
    expect(folderPicks(items).map((p) => p.rel)).toEqual(["z/财务.pdf", "人员/王五/身份证.jpg", "人员/李四/证.pdf", "人员/李四/合同.pdf", "执照.pdf"]);
    expect(folderPicks([item({ target: "unknown" })])).toEqual([]);
    expect(Object.keys(folderPicks([item({})])[0])).toEqual(["rel", "target", "title", "person", "role", "year", "reportType"]);
  });
  it("counts people and categories", () => {
    expect(folderCountTags(items).map((t) => t.text)).toEqual(["人员 2 人 / 证件 4 份", "营业执照 1", "财务 1"]);
  });
  it("summarises an import", () => {
    const s = folderImportSummary({ staffFiles: 3, staffNew: 2, license: true, certs: 0, perfs: 4, finance: 1, failed: ["a", "b", "c", "d"] });
    expect(s.text).toBe("已导入：人员证件 3 份（新建 2 人）、营业执照、业绩 4 条、财务 1 份。可点「本机识别证书、合同金额与日期」把证书编号、人员等级与有效期、业绩合同金额与日期补上");
    expect(s.warning).toBe("4 份没导入：a；b；c");
    const none = folderImportSummary({ staffFiles: 0, staffNew: 0, license: false, certs: 0, perfs: 0, finance: 0, failed: [] });
    expect(none.text.startsWith("已导入：无。")).toBe(true);
    expect(none.warning).toBeNull();
  });
});

describe("recognition fill summary", () => {
  it("shows only the first three parts when nothing else happened", () => {
    const s = fillSummary({ scanned: 5, certsFilled: 2, staffFilled: 1, perfFilled: 0, licenseFilled: false, empty: 0, failed: [] });
    expect(s.text).toBe("识别 5 份，证书补上 2 份，人员证书补上 1 份。识别可能有误差，请在「证书资质」「人员」「业绩」页对照扫描件核对");
    expect(s.warning).toBeNull();
  });
  it("adds performance, licence, empty and failures", () => {
    const s = fillSummary({ scanned: 9, certsFilled: 0, staffFilled: 0, perfFilled: 2, licenseFilled: true, empty: 3, failed: ["x"] });
    expect(s.text).toContain("人员证书补上 0 份，业绩合同补上 2 份（金额、签订与开竣工日期），营业执照补上企业信息，3 份没读出编号或有效期（请对照扫描件手填）。");
    expect(s.warning).toBe("1 份识别失败：x");
  });
});

describe("page helpers", () => {
  const list = [{ id: 3, name: "甲" }, { id: 7, name: "乙" }];
  it.each([
    [7, 7],
    [99, 3],
    [null, 3],
  ])("initial company for %s is %s", (want, got) => {
    expect(pickInitialCompany(list, want)?.id).toBe(got);
  });
  it("no company without a list", () => {
    expect(pickInitialCompany([], 1)).toBeNull();
  });
  it("labels and amounts", () => {
    expect(financeLabel("cashflow")).toBe("现金流量表");
    expect(financeLabel("weird")).toBe("weird");
    expect(amountText(120.5, "wan")).toBe("120.5 万元");
    expect(amountText(3000, "yuan")).toBe("3000 元");
    expect(amountText(null, "yuan")).toBe("—");
  });
  it.each([
    [["/a/b.txt"], ["jpg", "jpeg", "png", "pdf"], { path: null, warning: "证书扫描件支持 .jpg / .jpeg / .png / .pdf", info: null }],
    [["/a/x.txt", "/a/B.PNG", "/a/c.jpg"], ["jpg", "png"], { path: "/a/B.PNG", warning: null, info: "这一项只能填一个文件，已取第一个可用的" }],
    [["/a/x.txt"], undefined, { path: "/a/x.txt", warning: null, info: null }],
  ])("drop %j", (paths, accept, want) => {
    expect(pickDropped(paths, accept, "证书扫描件")).toEqual(want);
  });
  it.each([
    ["date", dayjs("2024-02-03T10:00:00"), "2024-02-03"],
    ["date", null, null],
    ["number", "12.5", 12.5],
    ["number", "", null],
    ["number", "abc", null],
    ["text", "  ", ""],
    ["text", undefined, ""],
    ["text", 2024, "2024"],
  ])("form value %s %j", (kind, v, want) => {
    expect(formValueOut(kind, v)).toEqual(want);
  });
});

describe("ocr texts", () => {
  it.each([
    [[1, 2, 3], "1、2、3"],
    [[1, 2, 3, 4, 5, 6, 7, 8], "1、2、3、4、5、6、7、8"],
    [Array.from({ length: 12 }, (_, i) => i + 1), "1、2、3、4、5、6、7、8 等 12"],
  ])("pages %j", (p, want) => {
    expect(pagesText(p)).toBe(want);
  });
  it("sizes, durations and percent", () => {
    expect(mbText(15 * 1024 * 1024 + 512 * 1024)).toBe("15.5 MB");
    expect(secsText(42)).toBe("约 42 秒");
    expect(secsText(90)).toBe("约 1.5 分钟");
    expect(installPercent({ doneBytes: 50, totalBytes: 0 }, 7)).toBe(7);
    expect(installPercent({ doneBytes: 2, totalBytes: 3 }, 0)).toBe(66);
  });
  it("prompt lines", () => {
    const st = { supported: true, installed: false, missingBytes: 0, totalBytes: 2 * 1024 * 1024, version: "" };
    expect(ocrPromptLines(st, false)).toEqual(["第一次使用需要下载本地识别组件（约 2.0 MB）。下载后识别在本机完成，不联网、不收费，图片不会发出去。"]);
    expect(ocrPromptLines({ ...st, supported: false }, false)).toEqual(["本地识别目前只支持 Windows。批量识别证书暂时无法使用，请手动录入。"]);
    expect(ocrPromptLines({ ...st, supported: false }, true)[0]).toBe("本地识别目前只支持 Windows。可以改用视觉模型识别：");
    expect(ocrPromptLines(st, true)).toHaveLength(2);
  });
});

describe("scanned-page facts", () => {
  it("reads candidates and recovered pages, tolerating a missing scan", () => {
    const got = scanInfo({ scan: { ocrPages: [1, 2], garbledPages: [2, 7], needsConfirm: true, summary: "2 页无文字层" }, doc: { ocrRecoveredPages: [5] } });
    expect(got).toEqual({ ocrPages: [1, 2], garbled: [2], needsConfirm: true, summary: "2 页无文字层", recovered: [5] });
    expect(scanInfo(null)).toEqual({ ocrPages: [], garbled: [], needsConfirm: false, summary: "", recovered: [] });
  });
});
