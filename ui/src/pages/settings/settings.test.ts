import { describe, expect, it } from "vitest";
import {
  checkBody,
  checkTitle,
  configInput,
  embedAddressHelp,
  filterOptions,
  formFromSaved,
  hostOf,
  isLocalAddress,
  limitHelp,
  limitsAfterCheck,
  limitsForModel,
  optionText,
  plaintextRisk,
  presetValues,
  profileErrorText,
  profileImportNotes,
  providerGroups,
  translateCheckError,
  type ModelForm,
  type ProviderEntry,
  type SavedConfig,
} from "./modelLogic";
import { activeFromScroll, activeFromTab, scrollTargetFor, sectionGroups, SECTIONS } from "./sections";
import { compactTokens, durationText, errorShort, logTime, sceneLabel, kindLabel } from "./usageLogic";
import { assetPackageName, backupPassphraseProblem, defaultBackupName, packagePassphraseProblem, passphraseLength } from "./backupLogic";

const entry = (over: Partial<ProviderEntry> = {}): ProviderEntry => ({
  key: "deepseek",
  groupLabel: "国内",
  label: "DeepSeek",
  hint: "h",
  baseUrl: "https://api.deepseek.com/v1",
  endpoint: "https://api.deepseek.com/v1",
  addressLocked: false,
  protocol: "openai_compatible",
  model: "deepseek-flash",
  models: [{ value: "deepseek-flash" }],
  matchHosts: ["api.deepseek.com"],
  caps: { visionModel: "", visionModels: [], embedModel: "text-embedding-v3", embedModels: [], embedBaseUrl: "https://dashscope/v1", hasEmbeddings: false },
  ...over,
});

const saved: SavedConfig = {
  provider: "", baseUrl: "", model: "", embedModel: "", visionModel: "", embedBaseUrl: "", proxyMode: "",
  contextWindow: null, maxOutput: null, contextWindowSource: "", maxOutputSource: "",
  apiKeySet: true, embedApiKeySet: false, proxyUrlSet: false, proxyUrlHint: "",
};

describe("settings frame", () => {
  it("groups keep the order of their first section", () => {
    expect(sectionGroups().map((g) => g.group)).toEqual(["模型与联网", "本机配置", "数据与协同", "运行记录"]);
    expect(SECTIONS.map((s) => s.key)).toEqual(["model", "network", "params", "dict", "layout", "backup", "collab", "maintenance", "usage", "logs"]);
  });
  it("the tab query picks a section, anything else is the model card", () => {
    expect(activeFromTab("logs")).toBe("logs");
    expect(activeFromTab("nope")).toBe("model");
    expect(activeFromTab(null)).toBe("model");
  });
  it("scroll tracking: 96 px look-ahead, the last section near the end, never below 0", () => {
    const keys = ["model", "network", "usage"] as const;
    const tops = [0, 500, 1200];
    expect(activeFromScroll(keys, tops, 0, 400, 2000)).toBe("model");
    expect(activeFromScroll(keys, tops, 404, 400, 2000)).toBe("network");
    expect(activeFromScroll(keys, tops, 403, 400, 2000)).toBe("model");
    expect(activeFromScroll(keys, tops, 1597, 400, 2000)).toBe("usage");
    expect(scrollTargetFor(500)).toBe(488);
    expect(scrollTargetFor(5)).toBe(0);
  });
});

describe("model card logic", () => {
  it("local addresses", () => {
    const cases: Array<[string, boolean]> = [
      ["http://127.0.0.1:11434/v1", true],
      ["http://192.168.1.5/v1", true],
      ["http://localhost:8080", true],
      ["http://box.local/v1", true],
      ["http://[::1]:8000/v1", true],
      ["http://user:pw@10.0.0.2:80/x", true],
      ["http://172.16.0.1", true],
      ["http://172.31.255.255", true],
      ["http://172.32.0.1", false],
      ["http://256.1.1.1", false],
      ["http://api.example.com/v1", false],
    ];
    for (const [a, want] of cases) expect(isLocalAddress(a), a).toBe(want);
    expect(hostOf(" HTTPS://User@Api.Example.com:443/v1 ")).toBe("api.example.com");
  });
  it("plain-text risk only for http to a non-local host", () => {
    expect(plaintextRisk("http://172.32.0.1/v1")).toBe(true);
    expect(plaintextRisk("HTTP://api.example.com")).toBe(true);
    expect(plaintextRisk("https://api.example.com")).toBe(false);
    expect(plaintextRisk("http://127.0.0.1:8000/v1")).toBe(false);
  });
  it("a preset fills address, models and embedding, empties limits, leaves keys", () => {
    expect(presetValues(entry())).toEqual({
      baseUrl: "https://api.deepseek.com/v1", model: "deepseek-flash", visionModel: "", embedModel: "text-embedding-v3",
      embedBaseUrl: "https://dashscope/v1", contextWindow: null, maxOutput: null, contextWindowSource: "", maxOutputSource: "",
    });
    expect(presetValues(entry({ addressLocked: true, endpoint: "https://fixed/v1", baseUrl: null })).baseUrl).toBe("https://fixed/v1");
    expect(presetValues(entry({ baseUrl: null })).baseUrl).toBe("");
  });
  it("a first visit shows deepseek; secrets are never filled back", () => {
    const f = formFromSaved(saved);
    expect(f.provider).toBe("deepseek");
    expect(f.proxyMode).toBe("system");
    expect([f.apiKey, f.embedApiKey, f.proxyUrl]).toEqual(["", "", ""]);
  });
  it("suggestions filter by value or label unless the input is empty or exact", () => {
    const opts = [{ value: "qwen-max", label: "通义" }, { value: "glm-4" }];
    expect(filterOptions(opts, "")).toHaveLength(2);
    expect(filterOptions(opts, "glm-4")).toHaveLength(2);
    expect(filterOptions(opts, "通义").map((o) => o.value)).toEqual(["qwen-max"]);
    expect(filterOptions(opts, "GLM").map((o) => o.value)).toEqual(["glm-4"]);
    expect(optionText(opts[0])).toBe("qwen-max — 通义");
    expect(optionText({ value: "a", label: "a" })).toBe("a");
  });
  it("provider groups start whenever the group label changes", () => {
    const g = providerGroups([entry({ key: "a" }), entry({ key: "b", groupLabel: "海外" }), entry({ key: "c" })]);
    expect(g.map((x) => [x.label, x.entries.map((e) => e.key)])).toEqual([["国内", ["a"]], ["海外", ["b"]], ["国内", ["c"]]]);
  });
  it("the embedding help warns for a provider without embeddings", () => {
    expect(embedAddressHelp([entry()], "https://api.deepseek.com/v1")).toBe("⚠ DeepSeek 没有嵌入接口，这里必须填另一个地址，否则知识库无法建索引");
    expect(embedAddressHelp([entry()], "https://dashscope/v1")).toBe("实际使用：https://dashscope/v1");
    expect(embedAddressHelp([entry()], "")).toBe("实际使用：（未配置）");
  });
  it("check errors become title, detail and fix", () => {
    expect(translateCheckError({ code: "not_found", requested_url: "https://x/v1/models", suggested_url: "https://x/v1" })).toEqual({
      title: "接口地址不对：该地址下没有模型接口", detail: "实际请求的是 https://x/v1/models", fix: { kind: "url", url: "https://x/v1" },
    });
    expect(translateCheckError({ code: "auth_failed", detail: "401" }).fix).toEqual({ kind: "field", field: "apiKey", text: "服务商不认这把密钥，请检查或重新申请" });
    expect(translateCheckError({ code: "unreachable", proxy_hint: true }).title).toBe("连不上该地址：国内访问这个站点通常需要代理");
    expect(translateCheckError({ code: "unreachable", proxy_hint: false }).title).toBe("连不上该地址");
    expect(translateCheckError({ code: "model_not_found", available: ["a", "b"] }).detail).toBe("可选 2 个模型，请在「对话模型」下拉里重新选");
    expect(translateCheckError({ code: "protocol_mismatch", expect: "anthropic" }).title).toBe("这把密钥要求 Anthropic 原生 协议");
    expect(translateCheckError({ code: "missing_extra_field", key: "base_url" }).title).toBe("请先填写接口地址");
    expect(translateCheckError({ code: "missing_extra_field", key: "region" }).title).toBe("缺少该服务商要求的配置项：region");
    expect(translateCheckError({ code: "weird" }).title).toBe("验证失败，请检查配置");
    expect(translateCheckError(null).title).toBe("验证失败，请检查配置");
  });
  it("check result texts", () => {
    const r = { latencyMs: 120, models: ["a", "b"], dropped: 0, modelInList: true, limits: null, modelLimits: [] };
    expect(checkTitle(r)).toBe("连通 · 120ms · 拉到 2 个可对话模型");
    expect(checkTitle({ ...r, dropped: 3 })).toBe("连通 · 120ms · 拉到 2 个可对话模型（已滤掉 3 个向量 / 语音等非对话模型）");
    expect(checkBody({ ...r, modelInList: false }, "m")[0]).toContain("当前模型「m」不在端点清单里");
    expect(checkBody(r, "m")[0]).toContain("端点没有上报限额");
  });
  it("a limit typed by hand survives a check; picking a model overwrites both", () => {
    const f = { contextWindowSource: "user", maxOutputSource: "" } as ModelForm;
    expect(limitsAfterCheck(f, { contextWindow: 128000, maxOutput: 8192 })).toEqual({ maxOutput: 8192, maxOutputSource: "endpoint" });
    const map = new Map([["m", { contextWindow: 64000, maxOutput: null }]]);
    expect(limitsForModel(map, "m")).toEqual({ contextWindow: 64000, maxOutput: null, contextWindowSource: "endpoint", maxOutputSource: "" });
    expect(limitsForModel(map, "other")).toEqual({ contextWindow: null, maxOutput: null, contextWindowSource: "", maxOutputSource: "" });
  });
  it("limit help lines", () => {
    const base = { loaded: true, typedModel: "m", savedModel: "m", diagValue: 128000, diagSource: "preset" };
    expect(limitHelp({ ...base, value: 5, source: "endpoint" })).toBe("「获取」时端点上报的值");
    expect(limitHelp({ ...base, value: 5, source: "user" })).toBe("您填写的值（优先于端点上报与预置）");
    expect(limitHelp({ ...base, value: null, source: "" })).toBe("留空：按 provkit 预置的估计值 128,000 计（可改）");
    expect(limitHelp({ ...base, value: null, source: "", typedModel: "x" })).toContain("留空：未知");
  });
  it("a save leaves blank secrets out and trims the rest", () => {
    const f = { ...formFromSaved(saved), baseUrl: " https://x/v1 ", model: " m ", embedApiKey: "-", proxyMode: "" };
    const input = configInput(f);
    expect(input).not.toHaveProperty("apiKey");
    expect(input).not.toHaveProperty("proxyUrl");
    expect(input.embedApiKey).toBe("-");
    expect(input.baseUrl).toBe("https://x/v1");
    expect(input.proxyMode).toBe("system");
  });
  it("profile import texts", () => {
    expect(profileErrorText({ ok: false, error: { code: "not_ai_profile", found: "x" } })).toBe("这段 JSON 不是 ai.profile 配置（kind = x）");
    expect(profileErrorText({ ok: false, error: { code: "not_ai_profile", found: null } })).toBe("这段 JSON 不是 ai.profile 配置（kind = 缺失）");
    expect(profileErrorText({ ok: false, skipped: 2, error: { code: "empty_bundle" } })).toBe("打包里没有可导入的配置：2 条是设备绑定的登录态（OAuth），换机器用不了");
    expect(profileErrorText({ ok: false, error: null })).toBe("无法识别这段内容");
    const notes = profileImportNotes({ provider: "custom", rawProvider: "openai", baseUrl: "u", model: "", apiKey: "", modelFallback: true }, false);
    expect(notes).toEqual([
      "来源没给模型名，请在「对话模型」里填写（可点「获取」拉清单）。",
      "来源没带 API Key，请在「API Key」里填写。",
      "来源的服务商「openai」不在本应用的下拉里，已按自定义端点填入。",
    ]);
  });
});

describe("usage section", () => {
  it("compact token numbers", () => {
    expect(compactTokens(1234567)).toBe("1.23M");
    expect(compactTokens(15300)).toBe("15.3k");
    expect(compactTokens(999)).toBe("999");
    expect(compactTokens(0)).toBe("0");
  });
  it("row texts", () => {
    expect(logTime("2026-12-17T08:30:05.123+08:00")).toBe("2026-12-17 08:30:05");
    expect(durationText(1234)).toBe("1.2s");
    expect(errorShort("超时")).toBe("超时…");
    expect(errorShort("一二三四五六七八九十一二三四五六七八九十二十一")).toBe("一二三四五六七八九十一二三四五六七八九十…");
    expect(sceneLabel("kb_search")).toBe("知识库检索");
    // Every scene the back end writes has its Chinese name.
    expect(["instruct", "ask", "facts"].map(sceneLabel)).toEqual(["按要求改", "问答", "提取工程概况"]);
    expect(sceneLabel("custom_x")).toBe("custom_x");
    expect(kindLabel("chat_stream")).toBe("对话(流式)");
  });
});

describe("backup section rules", () => {
  it("measures the backup passphrase after trimming, by characters", () => {
    expect(backupPassphraseProblem(true, "1234567")).toBe("备份口令至少 8 位；或关闭「加密备份」后再导出");
    expect(backupPassphraseProblem(true, " ".repeat(8))).toBe("备份口令至少 8 位；或关闭「加密备份」后再导出");
    expect(backupPassphraseProblem(true, "  1234567  ")).not.toBeNull();
    expect(backupPassphraseProblem(true, "12345678")).toBeNull();
    expect(backupPassphraseProblem(true, "一二三四五六七八")).toBeNull();
    expect(passphraseLength("一二三四五六七")).toBe(7);
    expect(backupPassphraseProblem(false, "")).toBeNull();
  });

  it("names the default backup file by the local date", () => {
    expect(defaultBackupName(new Date(2026, 0, 5, 23, 59))).toBe("vorla-backup-20260105.db");
    expect(defaultBackupName(new Date(2026, 11, 31, 0, 1))).toBe("vorla-backup-20261231.db");
  });
});

describe("asset package rules", () => {
  it("takes the passphrase as typed: empty is plain, 1 to 7 characters are refused", () => {
    expect(packagePassphraseProblem("")).toBeNull();
    expect(packagePassphraseProblem("一")).toBe("协作口令至少 8 位，建议用一句好记的短语");
    expect(packagePassphraseProblem("1234567")).toBe("协作口令至少 8 位，建议用一句好记的短语");
    expect(packagePassphraseProblem(" 123456 ")).toBeNull();
    expect(packagePassphraseProblem("一二三四五六七八")).toBeNull();
  });

  it("names the default asset package by the local date", () => {
    expect(assetPackageName(new Date(2026, 2, 9, 8, 0))).toBe("企业资产-20260309.vorlaasset");
  });
});
