// Plain logic of the model card: address tests, presets, suggestion filters,
// the check-error texts and the state-dependent help lines.
import { groupedThousands } from "../../shared/format";

export interface ModelOption { value: string; label?: string; contextWindow?: number | null; maxOutput?: number | null }

export interface ProviderCaps {
  visionModel: string;
  visionModels: ModelOption[];
  embedModel: string;
  embedModels: ModelOption[];
  embedBaseUrl: string;
  hasEmbeddings: boolean;
  note?: string;
}

export interface ProviderEntry {
  key: string;
  groupLabel: string;
  label: string;
  hint: string;
  baseUrl: string | null;
  endpoint: string;
  addressLocked: boolean;
  protocol: string;
  model: string;
  models: ModelOption[];
  matchHosts: string[];
  applyUrl?: string;
  caps: ProviderCaps;
}

export interface SavedConfig {
  provider: string;
  baseUrl: string;
  model: string;
  embedModel: string;
  visionModel: string;
  embedBaseUrl: string;
  proxyMode: string;
  contextWindow: number | null;
  maxOutput: number | null;
  contextWindowSource: string;
  maxOutputSource: string;
  apiKeySet: boolean;
  embedApiKeySet: boolean;
  proxyUrlSet: boolean;
  proxyUrlHint: string;
}

export interface Limits {
  contextWindow: number | null;
  maxOutput: number | null;
  contextWindowSource?: string | null;
  maxOutputSource?: string | null;
}

export interface Diagnosis {
  visionReady: boolean;
  visionBlocker: string;
  embedReady: boolean;
  embedBlocker: string;
  proxyInvalid: boolean;
  limits: Limits;
}

/** The form's values (every field text except the two limits). */
export interface ModelForm {
  provider: string;
  baseUrl: string;
  apiKey: string;
  model: string;
  visionModel: string;
  contextWindow: number | null;
  maxOutput: number | null;
  contextWindowSource: string;
  maxOutputSource: string;
  embedBaseUrl: string;
  embedApiKey: string;
  embedModel: string;
  proxyMode: string;
  proxyUrl: string;
}

/** The form as filled from the saved configuration on every load. */
export function formFromSaved(c: SavedConfig): ModelForm {
  return {
    provider: c.provider || "deepseek",
    baseUrl: c.baseUrl ?? "",
    apiKey: "",
    model: c.model ?? "",
    visionModel: c.visionModel ?? "",
    contextWindow: c.contextWindow ?? null,
    maxOutput: c.maxOutput ?? null,
    contextWindowSource: c.contextWindowSource ?? "",
    maxOutputSource: c.maxOutputSource ?? "",
    embedBaseUrl: c.embedBaseUrl ?? "",
    embedApiKey: "",
    embedModel: c.embedModel ?? "",
    proxyMode: c.proxyMode || "system",
    proxyUrl: "",
  };
}

/** What applying a provider's preset changes; keys and proxy stay. */
export function presetValues(e: ProviderEntry): Partial<ModelForm> {
  return {
    baseUrl: e.addressLocked ? e.endpoint : e.baseUrl ?? "",
    model: e.model ?? "",
    visionModel: e.caps?.visionModel ?? "",
    embedModel: e.caps?.embedModel ?? "",
    embedBaseUrl: e.caps?.embedBaseUrl ?? "",
    contextWindow: null,
    maxOutput: null,
    contextWindowSource: "",
    maxOutputSource: "",
  };
}

/** The host of an address, lower-cased, without scheme, path, user part or port. */
export function hostOf(address: string): string {
  let s = address.trim();
  const scheme = s.indexOf("://");
  if (scheme >= 0) s = s.slice(scheme + 3);
  const slash = s.indexOf("/");
  if (slash >= 0) s = s.slice(0, slash);
  const at = s.lastIndexOf("@");
  if (at >= 0) s = s.slice(at + 1);
  if (s.startsWith("[")) {
    const end = s.indexOf("]");
    s = end >= 0 ? s.slice(1, end) : s.slice(1);
  } else {
    const colon = s.indexOf(":");
    if (colon >= 0) s = s.slice(0, colon);
  }
  return s.toLowerCase();
}

function privateIpv4(host: string): boolean {
  const parts = host.split(".");
  if (parts.length !== 4 || !parts.every((p) => /^\d+$/.test(p))) return false;
  const n = parts.map((p) => Number(p));
  if (n.some((x) => x < 0 || x > 255)) return false;
  if (n[0] === 127 || n[0] === 10) return true;
  if (n[0] === 192 && n[1] === 168) return true;
  if (n[0] === 169 && n[1] === 254) return true;
  return n[0] === 172 && n[1] >= 16 && n[1] <= 31;
}

export function isLocalAddress(address: string): boolean {
  const h = hostOf(address);
  if (!h) return false;
  if (h === "localhost" || h.endsWith(".localhost") || h.endsWith(".local")) return true;
  if (h === "::1" || h === "0.0.0.0") return true;
  return privateIpv4(h);
}

/** An http:// address whose host is not local: the key would cross the network in the clear. */
export function plaintextRisk(address: string): boolean {
  const t = address.trim();
  return /^http:\/\//i.test(t) && !isLocalAddress(t);
}

export function optionText(o: ModelOption): string {
  return o.label && o.label !== o.value ? `${o.value} — ${o.label}` : o.value;
}

/** Suggestions shown while typing: all when empty or equal to a value, else those containing the input. */
export function filterOptions(options: ModelOption[], input: string): ModelOption[] {
  const t = input.trim();
  if (!t || options.some((o) => o.value === input)) return options;
  const low = t.toLowerCase();
  return options.filter((o) => o.value.toLowerCase().includes(low) || (o.label ?? "").toLowerCase().includes(low));
}

/** Select options grouped under groupLabel, a new group whenever the label changes. */
export function providerGroups(entries: ProviderEntry[]): Array<{ label: string; entries: ProviderEntry[] }> {
  const out: Array<{ label: string; entries: ProviderEntry[] }> = [];
  for (const e of entries) {
    const last = out[out.length - 1];
    if (last && last.label === e.groupLabel) last.entries.push(e);
    else out.push({ label: e.groupLabel, entries: [e] });
  }
  return out;
}

/** The embedding address actually used: typed or saved, else the chat address. */
export function effectiveEmbedAddress(embedTyped: string, chatEffective: string): string {
  return embedTyped.trim() || chatEffective.trim();
}

export function embedAddressHelp(catalogue: ProviderEntry[], effective: string): string {
  const low = effective.toLowerCase();
  const hit = low ? catalogue.find((e) => (e.matchHosts ?? []).some((h) => h && low.includes(h.toLowerCase()))) : undefined;
  if (hit && hit.caps && !hit.caps.hasEmbeddings)
    return `⚠ ${hit.label} 没有嵌入接口，这里必须填另一个地址，否则知识库无法建索引`;
  return `实际使用：${effective || "（未配置）"}`;
}

export function baseUrlHelp(e: ProviderEntry | undefined): string | undefined {
  if (e?.addressLocked) return `该档为官方直连，地址固定为 ${e.endpoint}，无需修改`;
  if (e?.protocol === "anthropic")
    return "填您自己的网关地址（发 Anthropic 原生协议）；填到根或 /v1 均可，本程序按 Anthropic 约定补 /v1";
  if (!e || e.baseUrl === null)
    return "照服务商文档写到版本段为止（如 …/v1、智谱 …/v4）；本程序原样使用，不会替您补 /v1";
  return undefined;
}


/** Help line of a limit field. */
export function limitHelp(opts: {
  value: number | null;
  source: string;
  loaded: boolean;
  typedModel: string;
  savedModel: string;
  diagValue: number | null | undefined;
  diagSource: string | null | undefined;
}): string {
  if (opts.value !== null && opts.value !== undefined) {
    return opts.source === "endpoint" ? "「获取」时端点上报的值" : "您填写的值（优先于端点上报与预置）";
  }
  if (opts.loaded && opts.typedModel === opts.savedModel && opts.diagValue != null && opts.diagSource === "preset")
    return `留空：按 provkit 预置的估计值 ${groupedThousands(opts.diagValue)} 计（可改）`;
  return "留空：未知，按保守档计（解析会多切几块、更慢，但不会超限）；可按服务商文档手填";
}

export interface CheckErrorInfo {
  code?: string;
  requested_url?: string;
  suggested_url?: string | null;
  detail?: string;
  proxy_hint?: boolean;
  available?: string[];
  expect?: string;
  key?: string;
}

export type CheckFix =
  | { kind: "url"; url: string }
  | { kind: "retry" }
  | { kind: "field"; field: "apiKey" | "baseUrl"; text: string }
  | { kind: "models"; models: string[] }
  | { kind: "none" };

export interface CheckErrorView { title: string; detail?: string; fix: CheckFix }

const GENERIC = "验证失败，请检查配置";

/** The check-error table: title, detail and fix for each error code. */
export function translateCheckError(e: CheckErrorInfo | null | undefined): CheckErrorView {
  switch (e?.code) {
    case "not_found":
      return {
        title: "接口地址不对：该地址下没有模型接口",
        detail: `实际请求的是 ${e.requested_url ?? ""}`,
        fix: e.suggested_url ? { kind: "url", url: e.suggested_url } : { kind: "none" },
      };
    case "auth_failed":
      return {
        title: "密钥无效或已过期",
        detail: e.detail || undefined,
        fix: { kind: "field", field: "apiKey", text: "服务商不认这把密钥，请检查或重新申请" },
      };
    case "unreachable":
      return e.proxy_hint
        ? {
            title: "连不上该地址：国内访问这个站点通常需要代理",
            detail: "请在下方「出网代理」配置可用的代理并保存，再点「获取」。",
            fix: { kind: "retry" },
          }
        : {
            title: "连不上该地址",
            detail: "请检查网络，或确认本机服务（Ollama / LM Studio）已经启动。",
            fix: { kind: "retry" },
          };
    case "model_not_found": {
      const models = e.available ?? [];
      return {
        title: "端点不认识当前模型名，已载入它提供的可用清单",
        detail: `可选 ${models.length} 个模型，请在「对话模型」下拉里重新选`,
        fix: { kind: "models", models },
      };
    }
    case "protocol_mismatch":
      return {
        title: `这把密钥要求 ${e.expect === "anthropic" ? "Anthropic 原生" : "OpenAI 兼容"} 协议`,
        detail: "请切换到对应协议的服务商档（如「Claude Code 客户端」或「其它 OpenAI 兼容」）。",
        fix: { kind: "none" },
      };
    case "missing_extra_field":
      return e.key === "base_url"
        ? { title: "请先填写接口地址", fix: { kind: "field", field: "baseUrl", text: "这一档需要您自己填接口地址" } }
        : { title: `缺少该服务商要求的配置项：${e.key ?? ""}`, fix: { kind: "none" } };
    case "malformed":
      return { title: "端点返回了无法解析的内容", detail: e.detail || undefined, fix: { kind: "none" } };
    default:
      return { title: GENERIC, fix: { kind: "none" } };
  }
}

export interface CheckResult {
  latencyMs: number;
  models: string[];
  dropped: number;
  modelInList: boolean;
  limits: Limits | null;
  modelLimits: Array<[string, Limits]>;
}

/** Title of the success alert of a check. */
export function checkTitle(r: CheckResult): string {
  const base = `连通 · ${r.latencyMs}ms · 拉到 ${r.models.length} 个可对话模型`;
  return r.dropped > 0 ? `${base}（已滤掉 ${r.dropped} 个向量 / 语音等非对话模型）` : base;
}

/** Body lines of the success alert of a check. */
export function checkBody(r: CheckResult, model: string): string[] {
  const lines: string[] = [];
  if (!r.modelInList) lines.push(`当前模型「${model}」不在端点清单里 —— 清单未必完整，但请确认模型名没有写错。`);
  const reported = !!r.limits && (r.limits.contextWindow != null || r.limits.maxOutput != null);
  lines.push(
    (reported
      ? "端点上报了该模型的限额，已填入下方「上下文窗口 / 输出上限」。"
      : "端点没有上报限额（多数服务商都不报），下方两个框可照服务商文档手填。") + "真实清单已填进「对话模型」下拉。",
  );
  lines.push("只验证了地址与密钥；这个模型能不能用（额度、是否开通），请点「保存并测试连接」。");
  return lines;
}

/**
 * Limit fields after a check: each reported value fills its field with source
 * "endpoint", unless the user typed that field.
 */
export function limitsAfterCheck(form: ModelForm, reported: Limits | null): Partial<ModelForm> {
  const out: Partial<ModelForm> = {};
  if (!reported) return out;
  if (reported.contextWindow != null && form.contextWindowSource !== "user") {
    out.contextWindow = reported.contextWindow;
    out.contextWindowSource = "endpoint";
  }
  if (reported.maxOutput != null && form.maxOutputSource !== "user") {
    out.maxOutput = reported.maxOutput;
    out.maxOutputSource = "endpoint";
  }
  return out;
}

/** Limit fields when a model is picked or typed: from the limits map, or emptied. */
export function limitsForModel(map: Map<string, Limits>, model: string): Partial<ModelForm> {
  const l = map.get(model);
  const cw = l?.contextWindow ?? null;
  const mo = l?.maxOutput ?? null;
  return {
    contextWindow: cw,
    maxOutput: mo,
    contextWindowSource: cw != null ? "endpoint" : "",
    maxOutputSource: mo != null ? "endpoint" : "",
  };
}

/** The LlmConfigInput a save sends: secrets left out when blank. */
export function configInput(f: ModelForm): Record<string, unknown> {
  const input: Record<string, unknown> = {
    provider: f.provider,
    baseUrl: f.baseUrl.trim(),
    model: f.model.trim(),
    embedModel: f.embedModel.trim(),
    visionModel: f.visionModel.trim(),
    embedBaseUrl: f.embedBaseUrl.trim(),
    proxyMode: f.proxyMode.trim() || "system",
    contextWindow: f.contextWindow ?? null,
    maxOutput: f.maxOutput ?? null,
    contextWindowSource: f.contextWindowSource ?? "",
    maxOutputSource: f.maxOutputSource ?? "",
  };
  if (f.apiKey.trim()) input.apiKey = f.apiKey.trim();
  if (f.embedApiKey.trim()) input.embedApiKey = f.embedApiKey.trim();
  if (f.proxyUrl.trim()) input.proxyUrl = f.proxyUrl.trim();
  return input;
}

/** Profile import: one item's radio line and the notes left after filling. */
export interface ProfileItem {
  name?: string | null;
  provider: string;
  rawProvider?: string | null;
  baseUrl: string;
  model?: string | null;
  apiKey?: string | null;
  modelFallback?: boolean;
}

export function profileItemLine(it: ProfileItem, catalogue: ProviderEntry[]): string {
  const label = catalogue.find((e) => e.key === it.provider)?.label ?? it.provider;
  return `${it.name || "未命名"} · ${label} · ${it.model || "（来源没给模型）"}`;
}

export function profileImportNotes(it: ProfileItem, known: boolean): string[] {
  const notes: string[] = [];
  if (it.modelFallback) {
    notes.push(
      it.model
        ? `来源没给模型名，已按服务商默认补上「${it.model}」—— 中转站的模型名常与官方不同，请确认。`
        : "来源没给模型名，请在「对话模型」里填写（可点「获取」拉清单）。",
    );
  }
  if (!it.apiKey) notes.push("来源没带 API Key，请在「API Key」里填写。");
  if (!known) notes.push(`来源的服务商「${it.rawProvider || it.provider}」不在本应用的下拉里，已按自定义端点填入。`);
  return notes;
}

export interface ProfileParse {
  ok: boolean;
  items?: ProfileItem[];
  skipped?: number;
  error?: { code?: string; found?: string | number | null; supported?: number | null } | null;
}

/** The dialog's text for a refused profile. */
export function profileErrorText(p: ProfileParse): string {
  const e = p.error ?? {};
  switch (e.code) {
    case "empty":
      return "内容为空：请把别的应用「分享 / 导出」出来的整段 ai.profile 粘进来";
    case "invalid_json":
      return "这不是一段完整的 JSON：可能复制漏了开头或结尾的花括号";
    case "not_ai_profile":
      return `这段 JSON 不是 ai.profile 配置（kind = ${e.found || "缺失"}）`;
    case "unsupported_version":
      return `这段配置的格式版本（v${e.found}）比本应用支持的（v${e.supported}）新，请升级 墨衡文枢`;
    case "missing_data":
      return "这段 ai.profile 里没有配置内容（缺少 data）";
    case "empty_bundle":
      return (p.skipped ?? 0) > 0
        ? `打包里没有可导入的配置：${p.skipped} 条是设备绑定的登录态（OAuth），换机器用不了`
        : "打包里没有可导入的配置";
    default:
      return "无法识别这段内容";
  }
}
