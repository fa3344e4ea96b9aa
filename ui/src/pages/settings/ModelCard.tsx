import { ApiOutlined, InfoCircleOutlined, SearchOutlined } from "@ant-design/icons";
import { Alert, App, AutoComplete, Button, Card, Col, Form, Input, InputNumber, Row, Select, Space, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { byokApi } from "../../byok";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { COLORS } from "../../theme";
import {
  baseUrlHelp,
  checkBody,
  checkTitle,
  configInput,
  effectiveEmbedAddress,
  embedAddressHelp,
  filterOptions,
  formFromSaved,
  isLocalAddress,
  limitHelp,
  limitsAfterCheck,
  limitsForModel,
  optionText,
  plaintextRisk,
  presetValues,
  providerGroups,
  translateCheckError,
  type CheckErrorView,
  type CheckResult,
  type Diagnosis,
  type Limits,
  type ModelForm,
  type ModelOption,
  type ProviderEntry,
  type SavedConfig,
} from "./modelLogic";
import { ProfileExport, ProfileImport } from "./ProfileExchange";

// The catalogue is fetched once per run; a failed fetch is tried again on the next visit.
let catalogueCache: ProviderEntry[] | null = null;
async function loadCatalogue(): Promise<ProviderEntry[]> {
  if (catalogueCache) return catalogueCache;
  try {
    const list = (await byokApi.listProviders()) as ProviderEntry[];
    catalogueCache = Array.isArray(list) ? list : [];
    return catalogueCache;
  } catch {
    return [];
  }
}

interface TestResult { ok: boolean; message: string; note?: string }

function Suggest({ id, options, value, onChange, placeholder, dataDoc }: {
  id?: string;
  options: ModelOption[];
  value?: string;
  onChange?: (v: string) => void;
  placeholder?: string;
  dataDoc?: string;
}) {
  const shown = filterOptions(options, value ?? "");
  return (
    <AutoComplete
      id={id}
      data-doc={dataDoc}
      value={value}
      onChange={(v) => onChange?.(v)}
      placeholder={placeholder}
      options={shown.map((o) => ({ value: o.value, label: optionText(o) }))}
      filterOption={false}
    />
  );
}

export function ModelCard() {
  const { message } = App.useApp();
  const [form] = Form.useForm<ModelForm>();
  const values = Form.useWatch([], form) as ModelForm | undefined;
  const { run } = useGuardedCall();
  const [catalogue, setCatalogue] = useState<ProviderEntry[]>([]);
  const [saved, setSaved] = useState<SavedConfig | null>(null);
  const [diag, setDiag] = useState<Diagnosis | null>(null);
  const [fetched, setFetched] = useState<string[] | null>(null);
  const [limitsMap, setLimitsMap] = useState<Map<string, Limits>>(new Map());
  const [check, setCheck] = useState<{ result: CheckResult; model: string } | null>(null);
  const [checkErr, setCheckErr] = useState<CheckErrorView | null>(null);
  const [checkFail, setCheckFail] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const [saving, setSaving] = useState<"" | "save" | "test" | "embed">("");
  const [test, setTest] = useState<TestResult | null>(null);
  const [notes, setNotes] = useState<string[]>([]);
  // A check's fix for one field shows in place of that field's help line until the field changes.
  const [fieldErr, setFieldErr] = useState<Partial<Record<"apiKey" | "baseUrl", string>>>({});
  const presetDone = useRef(false);

  const entry = useMemo(() => catalogue.find((e) => e.key === values?.provider), [catalogue, values?.provider]);

  const clearCheck = useCallback(() => {
    setFetched(null);
    setLimitsMap(new Map());
    setCheck(null);
    setCheckErr(null);
    setCheckFail(null);
  }, []);

  const applyPreset = useCallback(
    (e: ProviderEntry) => {
      form.setFieldsValue(presetValues(e));
      clearCheck();
    },
    [form, clearCheck],
  );

  const load = useCallback(async () => {
    const cfg = (await run(() => byokApi.getConfig(), { errorPrefix: "读取配置失败" })) as SavedConfig | undefined;
    if (cfg) {
      setSaved(cfg);
      form.setFieldsValue(formFromSaved(cfg));
    }
    const d = (await run(() => byokApi.diagnose())) as Diagnosis | undefined;
    if (d) setDiag(d);
    const cat = await loadCatalogue();
    setCatalogue(cat);
    if (cfg && !cfg.provider && !presetDone.current) {
      const f = form.getFieldsValue(true) as ModelForm;
      const e = cat.find((x) => x.key === f.provider);
      if (e && !f.baseUrl && !f.model) {
        presetDone.current = true;
        applyPreset(e);
      }
    }
  }, [run, form, applyPreset]);

  useEffect(() => {
    void load();
  }, [load]);

  const typedBase = values?.baseUrl ?? "";
  const chatAddress = typedBase.trim() || saved?.baseUrl || "";
  const embedAddress = effectiveEmbedAddress(values?.embedBaseUrl || saved?.embedBaseUrl || "", chatAddress);
  const chatLocal = isLocalAddress(chatAddress);
  const embedLocal = isLocalAddress(embedAddress);

  const chatOptions: ModelOption[] = fetched ? fetched.map((m) => ({ value: m })) : entry?.models ?? [];

  const doCheck = async () => {
    setCheck(null);
    setCheckErr(null);
    setCheckFail(null);
    setChecking(true);
    const f = form.getFieldsValue(true) as ModelForm;
    try {
      const r = (await byokApi.verify({
        provider: f.provider,
        baseUrl: (f.baseUrl ?? "").trim(),
        apiKey: (f.apiKey ?? "").trim() || null,
        model: (f.model ?? "").trim(),
      })) as { ok: boolean; result: CheckResult | null; error: Record<string, unknown> | null };
      if (r.ok && r.result) {
        setFetched(r.result.models);
        setLimitsMap(new Map(r.result.modelLimits ?? []));
        form.setFieldsValue(limitsAfterCheck(f, r.result.limits));
        setCheck({ result: r.result, model: (f.model ?? "").trim() });
      } else {
        const view = translateCheckError(r.error);
        if (view.fix.kind === "field") {
          const { field, text } = view.fix;
          setFieldErr((e) => ({ ...e, [field]: text }));
          form.scrollToField(field);
        } else if (view.fix.kind === "models") {
          setFetched(view.fix.models);
        }
        setCheckErr(view);
      }
    } catch (e) {
      setCheckFail(e instanceof Error ? e.message : String(e));
    } finally {
      setChecking(false);
    }
  };

  const save = async (): Promise<boolean> => {
    try {
      await form.validateFields(["provider", "baseUrl", "model"]);
    } catch {
      return false;
    }
    const f = form.getFieldsValue(true) as ModelForm;
    const ok = await run(async () => {
      await byokApi.setConfig(configInput(f));
      return true;
    }, { errorPrefix: "保存失败" });
    if (ok) form.setFieldsValue({ apiKey: "", embedApiKey: "", proxyUrl: "" });
    return !!ok;
  };

  const onSave = async () => {
    setSaving("save");
    try {
      if (await save()) {
        message.success("已保存");
        await load();
      }
    } finally {
      setSaving("");
    }
  };

  const onSaveTest = async () => {
    setSaving("test");
    try {
      if (!(await save())) return;
      setTest(null);
      let result: TestResult;
      try {
        const msg = await byokApi.testConnection();
        result = { ok: true, message: String(msg) };
      } catch (e) {
        result = { ok: false, message: e instanceof Error ? e.message : String(e) };
        const f = form.getFieldsValue(true) as ModelForm;
        try {
          const r = (await byokApi.verify({ provider: f.provider, baseUrl: (f.baseUrl ?? "").trim(), apiKey: null, model: (f.model ?? "").trim() })) as {
            ok: boolean;
            error: Record<string, unknown> | null;
          };
          result.note = r.ok
            ? "零成本验证通过：地址与密钥都没问题，问题多半在模型本身 —— 余额 / 额度用完、密钥没开通这个模型、模型名写错，或中转站没接上游。"
            : `零成本验证也没通过：${translateCheckError(r.error).title}。点「对话模型」旁的「获取」可看具体原因与修正按钮。`;
        } catch {
          // the note is only a hint; without it the test result stands alone
        }
      }
      setTest(result);
    } finally {
      setSaving("");
      await load();
    }
  };

  const onSaveEmbed = async () => {
    setSaving("embed");
    try {
      if (!(await save())) return;
      setTest(null);
      try {
        setTest({ ok: true, message: String(await byokApi.testEmbedding()) });
      } catch (e) {
        setTest({ ok: false, message: e instanceof Error ? e.message : String(e) });
      }
    } finally {
      setSaving("");
      await load();
    }
  };

  const onModelChange = (m: string) => {
    form.setFieldsValue({ model: m, ...limitsForModel(limitsMap, m) });
  };

  const limitField = (name: "contextWindow" | "maxOutput", label: string, placeholder: string) => {
    const srcKey = name === "contextWindow" ? "contextWindowSource" : "maxOutputSource";
    const help = limitHelp({
      value: values?.[name] ?? null,
      source: values?.[srcKey] ?? "",
      loaded: !!saved,
      typedModel: values?.model ?? "",
      savedModel: saved?.model ?? "",
      diagValue: diag?.limits?.[name],
      diagSource: diag?.limits?.[srcKey],
    });
    return (
      <Form.Item label={label} name={name} extra={help}>
        <InputNumber
          min={1}
          step={1000}
          precision={0}
          placeholder={placeholder}
          style={{ width: "100%" }}
          onChange={() => form.setFieldsValue({ [srcKey]: "user" } as Partial<ModelForm>)}
        />
      </Form.Item>
    );
  };

  const keyHelp = chatLocal
    ? "本机模型服务（Ollama / LM Studio）不校验密钥，可留空"
    : saved?.apiKeySet
      ? "已加密保存，仅本机可解；留空表示不修改"
      : "密钥只加密保存在本机，不会上传";
  const keyPlaceholder = chatLocal ? "本机服务可留空" : saved?.apiKeySet ? "已保存，留空不修改" : "请输入您的模型 API Key";

  const embedKeyHelp = embedLocal
    ? "本机嵌入服务不校验密钥，可留空"
    : saved?.embedApiKeySet
      ? "已加密保存；留空表示不修改，填一个减号「-」表示清空并沿用上面的密钥"
      : "嵌入指向另一家服务商时在此填它的密钥";
  const embedKeyPlaceholder = !embedLocal && saved?.embedApiKeySet ? "已保存，留空不修改" : "留空则沿用上面的 API Key";

  const visionHelp =
    entry && (entry.models ?? []).length > 0 && (entry.caps?.visionModels ?? []).length === 0
      ? `⚠ ${entry.label} 未内置已确证的视觉模型，扫描件识别请把这一格指向另一家（如通义 qwen-vl-max）`
      : "扫描件 OCR 与营业执照识别用，需支持看图；留空则沿用上面的对话模型（多数对话模型不支持看图）";

  const modelHelp =
    (entry?.models ?? []).length === 0 && !fetched
      ? "本机 / 自建服务的模型名因人而异，请填您实际加载的那个，或点「获取」拉清单（Ollama 用 `ollama list` 里的名字，含标签）"
      : undefined;

  const proxyCustom = values?.proxyMode === "custom";
  const proxyHelp = saved?.proxyUrlSet
    ? `已加密保存：${saved.proxyUrlHint || "（已配置）"}；留空表示不修改，填一个减号「-」表示清空`
    : "可填 http://主机:端口、socks5://主机:端口，需要账号时写 http://用户:口令@主机:端口";

  const fillFromProfile = (patch: Partial<ModelForm>, presetOf: ProviderEntry | undefined, importNotes: string[]) => {
    if (presetOf) applyPreset(presetOf);
    form.setFieldsValue(patch);
    setNotes(importNotes);
  };

  return (
    <Card
      data-doc="ai-model-card"
      title="AI 模型设置（使用您自己的模型密钥）"
      extra={
        <span data-doc="model-configured" style={{ color: saved?.apiKeySet ? COLORS.success : COLORS.muteLight }}>
          {saved?.apiKeySet ? "● 已配置" : "○ 未配置"}
        </span>
      }
    >
      <Alert
        type="info"
        showIcon
        style={{ marginBottom: 16 }}
        message={
          <span>
            本应用<b>不内置大模型密钥</b>，请填写您自己的模型服务。API Key
            <Tooltip title="密钥按字段单独加密（AES-256-GCM），加密钥匙与本机绑定，拷到别的电脑上也解不开。">
              <b style={{ borderBottom: `1px dashed ${COLORS.mute}` }}>加密后只存本机</b>
            </Tooltip>
            ，绝不上传到我们的服务器；AI 调用由本机直连您填写的服务商，标书内容不经过我们。
          </span>
        }
      />
      <Form
        form={form}
        layout="vertical"
        requiredMark
        onValuesChange={(changed: Partial<ModelForm>) => {
          if ("apiKey" in changed || "baseUrl" in changed)
            setFieldErr((e) => ({ ...e, ...("apiKey" in changed ? { apiKey: undefined } : {}), ...("baseUrl" in changed ? { baseUrl: undefined } : {}) }));
        }}
      >
        <Form.Item name="contextWindowSource" hidden><Input /></Form.Item>
        <Form.Item name="maxOutputSource" hidden><Input /></Form.Item>
        <Row gutter={16}>
          <Col span={12}>
            <Form.Item label="服务商" name="provider" rules={[{ required: true, message: "请选择服务商" }]} extra={entry?.hint}>
              <Select
                data-doc="provider"
                showSearch
                placeholder="选择服务商，自动填写接口地址"
                optionFilterProp="label"
                onChange={(k: string) => {
                  const e = catalogue.find((x) => x.key === k);
                  if (e) applyPreset(e);
                }}
                options={providerGroups(catalogue).map((g) => ({
                  label: g.label,
                  options: g.entries.map((e) => ({ value: e.key, label: e.label })),
                }))}
              />
            </Form.Item>
          </Col>
          <Col span={12}>
            <Form.Item label="接口地址（Base URL）" name="baseUrl" rules={[{ required: true, message: "请输入接口地址" }]}
              help={fieldErr.baseUrl}
              extra={baseUrlHelp(entry)}
              validateStatus={fieldErr.baseUrl ? "error" : undefined}
            >
              <Input disabled={!!entry?.addressLocked} placeholder="https://api.example.com/v1（选服务商会自动填）" />
            </Form.Item>
          </Col>
          <Col span={12}>
            <Form.Item label="API Key" name="apiKey" help={fieldErr.apiKey} extra={keyHelp} validateStatus={fieldErr.apiKey ? "error" : undefined}>
              <Input.Password data-doc="api-key" placeholder={keyPlaceholder} autoComplete="off" visibilityToggle={false} />
            </Form.Item>
          </Col>
          <Col span={12}>
            <Form.Item label="对话模型（生成标书用）" required extra={modelHelp}>
              <Space.Compact style={{ width: "100%" }}>
                <Form.Item name="model" noStyle rules={[{ required: true, message: "请输入模型名" }]}>
                  <Suggest options={chatOptions} placeholder="deepseek-flash" onChange={onModelChange} />
                </Form.Item>
                <Tooltip title="只请求服务商的模型列表接口，不花 token：验证地址与密钥，顺带拉回真实模型清单（未保存的填写也能验）">
                  <Button data-doc="fetch-models" icon={<SearchOutlined />} loading={checking} onClick={doCheck}>
                    获取
                  </Button>
                </Tooltip>
              </Space.Compact>
            </Form.Item>
          </Col>
          <Col span={12}>
            <Form.Item label="视觉模型（识别图片用，可空）" name="visionModel" extra={visionHelp}>
              <Suggest options={entry?.caps?.visionModels ?? []} placeholder="qwen-vl-max / gpt-4o / glm-4.6v-flash" />
            </Form.Item>
          </Col>
        </Row>

        {check && (
          <Alert
            style={{ marginBottom: 12 }}
            closable
            onClose={() => setCheck(null)}
            type={check.result.modelInList ? "success" : "warning"}
            showIcon
            message={checkTitle(check.result)}
            description={checkBody(check.result, check.model).map((l) => <div key={l}>{l}</div>)}
          />
        )}
        {checkErr && (
          <Alert
            style={{ marginBottom: 12 }}
            closable
            onClose={() => setCheckErr(null)}
            type="error"
            showIcon
            message={checkErr.title}
            description={
              <div>
                {checkErr.detail && <div>{checkErr.detail}</div>}
                {checkErr.fix.kind === "url" && (
                  <Button
                    type="link"
                    style={{ padding: 0 }}
                    onClick={() => {
                      const url = (checkErr.fix as { url: string }).url;
                      form.setFieldsValue({ baseUrl: url });
                      setFieldErr((e) => ({ ...e, baseUrl: undefined }));
                      setCheckErr(null);
                      setCheck(null);
                      message.info("已改用该地址，可再点「获取」确认");
                    }}
                  >
                    一键改用 {checkErr.fix.url}
                  </Button>
                )}
                {checkErr.fix.kind === "retry" && (
                  <Button size="small" onClick={doCheck} style={{ marginTop: 4 }}>
                    重试
                  </Button>
                )}
                {checkErr.fix.kind === "field" && checkErr.fix.field === "apiKey" && entry?.applyUrl && (
                  <Typography.Text copyable style={{ display: "block" }} data-selectable="true">
                    密钥申请页：{entry.applyUrl}
                  </Typography.Text>
                )}
              </div>
            }
          />
        )}
        {checkFail && (
          <Alert style={{ marginBottom: 12 }} closable onClose={() => setCheckFail(null)} type="error" showIcon message="获取失败" description={checkFail} />
        )}
        {notes.length > 0 && (
          <Alert
            style={{ marginBottom: 12 }}
            closable
            onClose={() => setNotes([])}
            type="warning"
            showIcon
            message="已从 ai.profile 填入，请确认以下几项后再保存"
            description={<ul style={{ margin: 0, paddingLeft: 18 }}>{notes.map((n) => <li key={n}>{n}</li>)}</ul>}
          />
        )}

        <Row gutter={16}>
          <Col span={12}>{limitField("contextWindow", "上下文窗口（token，可空）", "如 128000")}</Col>
          <Col span={12}>{limitField("maxOutput", "单次输出上限（token，可空）", "如 8192")}</Col>
        </Row>

        <Space direction="vertical" style={{ width: "100%", marginBottom: 12 }}>
          {diag && !diag.visionReady && diag.visionBlocker && (
            <Alert type="warning" showIcon message="当前配置无法识别扫描件与营业执照（看图）" description={diag.visionBlocker} />
          )}
          {plaintextRisk(chatAddress) && (
            <Alert
              type="warning"
              showIcon
              message="接口地址使用了不加密的 http://"
              description={
                <span>
                  您的 API Key 会以<b>明文</b>随每次请求经过网络，同网段/中间设备可截获。 请把地址改成 <code>https://</code>
                  ，或仅在本机地址（localhost / 127.0.0.1 / 内网 IP）上使用 http。
                </span>
              }
            />
          )}
          {diag && !diag.embedReady && (
            <Alert type="warning" showIcon message="当前配置无法使用向量检索，知识库只能做关键词匹配" description={diag.embedBlocker} />
          )}
          {entry?.caps?.note && <Alert type="info" showIcon message={entry.caps.note} />}
          {diag?.proxyInvalid && (
            <Alert
              type="warning"
              showIcon
              message="代理地址无效，本次调用已回落到系统设置"
              description={'地址必须带协议前缀（http:// / https:// / socks5://）。没写协议时程序会把整串当主机名， 看起来"配好了"其实没生效。'}
            />
          )}
          {plaintextRisk(embedAddress) && (
            <Alert type="warning" showIcon message="嵌入服务地址使用了不加密的 http://" description="嵌入服务的 API Key 同样会明文过网，请改用 https:// 或仅用于本机地址。" />
          )}
        </Space>

        <div style={{ borderTop: `1px solid ${COLORS.lineSoft}`, paddingTop: 12 }}>
          <Space style={{ marginBottom: 8 }}>
            <b>嵌入服务（知识库向量检索）</b>
            <Tag color={diag?.embedReady ? "green" : "orange"}>{diag?.embedReady ? "可用" : "不可用"}</Tag>
          </Space>
          <Typography.Paragraph type="secondary" style={{ fontSize: 13 }}>
            知识库要"按意思找相关段落"，靠的是嵌入（向量）接口，<b>而不是</b>上面的对话接口。两者可以不是同一家 —— 留空则沿用上面的地址与密钥。
          </Typography.Paragraph>
          <Row gutter={16}>
            <Col span={12}>
              <Form.Item label="嵌入服务地址（可空 = 同上）" name="embedBaseUrl" extra={embedAddressHelp(catalogue, embedAddress)}>
                <Input placeholder="https://dashscope.aliyuncs.com/compatible-mode/v1 或 http://127.0.0.1:11434/v1" />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item label="嵌入服务 API Key（可空 = 同上）" name="embedApiKey" extra={embedKeyHelp}>
                <Input.Password placeholder={embedKeyPlaceholder} autoComplete="off" visibilityToggle={false} />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item label="嵌入模型" name="embedModel" extra="换嵌入模型后，旧向量维度不同将无法参与检索，请到「知识库」点「重建索引」">
                <Suggest options={entry?.caps?.embedModels ?? []} placeholder="text-embedding-v3 / bge-m3 / nomic-embed-text" />
              </Form.Item>
            </Col>
          </Row>
        </div>

        <div style={{ borderTop: `1px solid ${COLORS.lineSoft}`, paddingTop: 12 }}>
          <Space style={{ marginBottom: 8 }}>
            <b>出网代理</b>
            <Typography.Text type="secondary">只影响 AI 调用；业务数据仍然只在本机</Typography.Text>
          </Space>
          <Row gutter={16}>
            <Col span={12}>
              <Form.Item label="代理方式" name="proxyMode" extra="公司网络需要走代理时改这里。「跟随系统」= 环境变量 + 操作系统的代理设置。">
                <Select
                  options={[
                    { value: "system", label: "跟随系统（默认）" },
                    { value: "off", label: "不使用代理" },
                    { value: "custom", label: "自定义代理地址" },
                  ]}
                />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item label="代理地址" name="proxyUrl" extra={proxyHelp}>
                <Input.Password
                  disabled={!proxyCustom}
                  placeholder={saved?.proxyUrlSet ? "已保存，留空不修改" : "http://127.0.0.1:7890"}
                  autoComplete="off"
                  visibilityToggle={false}
                />
              </Form.Item>
            </Col>
          </Row>
        </div>

        <Space wrap style={{ marginTop: 8 }}>
          <Button type="primary" loading={saving === "save"} onClick={onSave}>
            保存设置
          </Button>
          <Tooltip title="会先保存当前填写的配置，再发一次真实请求验证">
            <Button data-doc="save-test" icon={<ApiOutlined />} loading={saving === "test"} onClick={onSaveTest}>
              保存并测试连接
            </Button>
          </Tooltip>
          <Tooltip title="会先保存当前填写的配置，再向嵌入模型发一次真实请求">
            <Button loading={saving === "embed"} onClick={onSaveEmbed}>
              保存并测试嵌入
            </Button>
          </Tooltip>
          <ProfileImport catalogue={catalogue} onFill={fillFromProfile} />
          <ProfileExport />
          <Tooltip title="密钥只存本机，测试请求由本机直连服务商">
            <InfoCircleOutlined style={{ color: COLORS.muteLight }} />
          </Tooltip>
        </Space>

        {test && (
          <Alert
            style={{ marginTop: 12 }}
            closable
            onClose={() => setTest(null)}
            type={test.ok ? "success" : "error"}
            showIcon
            message={test.ok ? "已保存并连接成功" : "配置已保存，但连接失败"}
            description={
              <div data-selectable="true">
                <div>{test.message}</div>
                {test.note && <div style={{ fontSize: 12, color: COLORS.mute, marginTop: 4 }}>{test.note}</div>}
              </div>
            }
          />
        )}
      </Form>
    </Card>
  );
}
