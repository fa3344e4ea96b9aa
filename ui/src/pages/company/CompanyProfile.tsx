// The company records page: basic facts, certificates, performance, staff and finance.
import { BankOutlined, FolderOpenOutlined, ScanOutlined } from "@ant-design/icons";
import { App, Button, Card, Col, DatePicker, Empty, Form, Input, Row, Select, Space, Tabs, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useRef, useState } from "react";
import { useLocation } from "react-router-dom";
import { companyApi, isDesktop, openDialog, refusalText, type Cert } from "../../api";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useOcrEngine } from "../../shared/useOcrEngine";
import { useMounted } from "../../useMounted";
import { CertPdfImportDialog } from "./CertPdfImportDialog";
import { CertTab } from "./CertTab";
import { FolderImportDialog } from "./FolderImportDialog";
import { extOfPath, fillSummary, formValueOut, localDay, pickInitialCompany, type FillResult, type FolderItem } from "./logic";
import { PdfPagePicker } from "./PdfPagePicker";
import { FinanceTab, PerfTab, StaffTab } from "./RecordTabs";

export interface CompanyRec {
  id: number;
  name: string;
  creditCode: string;
  legalPerson: string;
  regCapital: string;
  address: string;
  establishedAt: string | null;
  businessScope: string;
  licenseImage: string;
}

type Picker = { mode: "single" | "multiple"; path: string } | null;

export default function CompanyProfile() {
  const { message, modal } = App.useApp();
  const location = useLocation();
  const mounted = useMounted();
  const guard = useGuardedCall();
  const saving = useGuardedCall();
  const ocrBusy = useGuardedCall();
  const ocr = useOcrEngine();
  const [form] = Form.useForm();
  const nameRef = useRef<{ focus: () => void } | null>(null);
  const [companies, setCompanies] = useState<CompanyRec[]>([]);
  const [current, setCurrent] = useState<CompanyRec | null>(null);
  const [certs, setCerts] = useState<Cert[]>([]);
  const [licenseFound, setLicenseFound] = useState<string | null>(null);
  const [picker, setPicker] = useState<Picker>(null);
  const [certImport, setCertImport] = useState<{ path: string; pages: number[] } | null>(null);
  const [folder, setFolder] = useState<{ dir: string; items: FolderItem[]; note?: string | null } | null>(null);
  const [fillText, setFillText] = useState<string | null>(null);
  const [rebuild, setRebuild] = useState(0);

  const loadCerts = useCallback(
    async (id: number) => {
      const r = (await guard.run(() => companyApi.certList(id), { errorPrefix: "加载证书失败" })) as Cert[] | undefined;
      if (r && mounted.current) setCerts(r);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  // Counts the companies shown: a licence read for one company never fills the form of the next.
  const shown = useRef(0);
  const show = useCallback(
    (c: CompanyRec | null) => {
      shown.current += 1;
      setCurrent(c);
      setLicenseFound(null);
      form.resetFields();
      if (c) {
        form.setFieldsValue({ ...c, establishedAt: localDay(c.establishedAt) });
        loadCerts(c.id);
      } else {
        setCerts([]);
      }
    },
    [form, loadCerts],
  );

  const loadList = useCallback(
    async (wanted: number | null) => {
      const list = (await guard.run(() => companyApi.list(), { errorPrefix: "加载企业信息失败" })) as CompanyRec[] | undefined;
      if (!list || !mounted.current) return;
      setCompanies(list);
      show(pickInitialCompany(list, wanted));
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [show],
  );

  useEffect(() => {
    if (!isDesktop()) return;
    const projectId = (location.state as { projectId?: number } | null)?.projectId;
    (async () => {
      let wanted: number | null = null;
      if (projectId != null) {
        const c = (await guard.run(() => companyApi.forProject(projectId))) as CompanyRec | null | undefined;
        wanted = c?.id ?? null;
      }
      await loadList(wanted);
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const isDefault = !!current && companies[0]?.id === current.id;
  const entering = current === null && companies.length > 0;

  const startNew = () => {
    show(null);
    setTimeout(() => nameRef.current?.focus(), 0);
    message.info(companies.length > 0 ? "填写新企业的基本信息，保存后就建好了" : "填写企业基本信息，保存后建好；第一家企业会成为本单位");
  };

  const saveBasic = async () => {
    const v = await form.validateFields().catch(() => null);
    if (!v) return;
    const input = {
      name: formValueOut("text", v.name),
      creditCode: formValueOut("text", v.creditCode),
      legalPerson: formValueOut("text", v.legalPerson),
      regCapital: formValueOut("text", v.regCapital),
      address: formValueOut("text", v.address),
      establishedAt: formValueOut("date", v.establishedAt),
      businessScope: formValueOut("text", v.businessScope),
      licenseImage: licenseFound ?? current?.licenseImage ?? "",
    };
    const target = current;
    const id = (await saving.run(() => (target ? companyApi.saveProfile(target.id, input) : companyApi.create(input)), {
      errorPrefix: "保存失败",
    })) as number | undefined;
    if (id === undefined || !mounted.current) return;
    message.success(target ? "企业信息已保存" : "企业已新建");
    loadList(Number(id));
  };

  const setDefault = () => {
    if (!current) return;
    const c = current;
    modal.confirm({
      title: `把「${c.name}」设为本单位？`,
      content: "以后新建项目默认用它投标。已有的、没选投标人的项目仍由原来的本单位投标，不会跟着变。",
      okText: "设为本单位",
      cancelText: "取消",
      onOk: async () => {
        const ok = await guard.run(() => companyApi.setDefault(c.id).then(() => true), { errorPrefix: "设置失败" });
        if (!ok) return;
        message.success("已设为本单位");
        loadList(c.id);
      },
    });
  };

  const remove = () => {
    if (!current) return;
    const c = current;
    modal.confirm({
      title: `删除企业「${c.name}」？`,
      content: "它的证书、业绩、人员、财务资料会一起删除，不能恢复。还有项目以它为投标人、或还有知识库 / 素材归它时不能删。",
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        const ok = await guard.run(() => companyApi.remove(c.id).then(() => true), { errorPrefix: "不能删除" });
        if (!ok) return;
        message.success("已删除");
        loadList(null);
      },
    });
  };

  // ---- licence recognition
  const fillFromLicense = (r: Record<string, unknown>) => {
    const t = (k: string) => String(r[k] ?? "");
    form.setFieldsValue({
      name: t("name"),
      creditCode: t("creditCode"),
      legalPerson: t("legalPerson"),
      regCapital: t("regCapital"),
      address: t("address"),
      businessScope: t("businessScope"),
      establishedAt: localDay(t("establishedAt")),
    });
    if (r.licenseImage) setLicenseFound(String(r.licenseImage));
    message.success("已识别并回填，请核对后保存");
  };

  const recogniseLicense = async (path: string, page: number | null) => {
    const forShown = shown.current;
    const fill = (r: Record<string, unknown>) => {
      if (!mounted.current) return;
      if (shown.current !== forShown) message.warning("识别完成时已换成另一家企业，识别结果没有回填");
      else fillFromLicense(r);
    };
    const answer = await ocr.ensure({ allowVision: true });
    if (!answer) return;
    const r = (await ocrBusy.run(() => companyApi.ocrLicense(path, { page, useVision: answer === "vision" }), {
      errorPrefix: "识别失败",
      onError: () => {
        if (answer !== "local") return;
        modal.confirm({
          title: "本机没有识别出营业执照内容",
          content: "可以改用视觉模型再试一次：这张图片会发给你在「系统设置 · AI 模型」里配置的服务商，并按其价格计费。",
          okText: "改用视觉模型",
          cancelText: "不用了",
          onOk: async () => {
            const again = (await ocrBusy.run(() => companyApi.ocrLicense(path, { page, useVision: true }), {
              errorPrefix: "视觉模型识别失败",
            })) as Record<string, unknown> | undefined;
            if (again) fill(again);
          },
        });
      },
    })) as Record<string, unknown> | undefined;
    if (r) fill(r);
  };

  const licenseButton = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端识别（浏览器预览不支持原生文件对话框）");
      return;
    }
    const picked = await openDialog({ filters: [{ name: "营业执照（图片或 PDF）", extensions: ["png", "jpg", "jpeg", "webp", "pdf"] }] }).catch(() => null);
    const path = Array.isArray(picked) ? picked[0] : picked;
    if (!path) return;
    if (extOfPath(path) === "pdf") setPicker({ mode: "single", path });
    else recogniseLicense(path, null);
  };

  // ---- certificate import
  const importCertPdf = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端导入（浏览器预览不支持原生文件对话框）");
      return;
    }
    const picked = await openDialog({ filters: [{ name: "证照 PDF", extensions: ["pdf"] }] }).catch(() => null);
    const path = Array.isArray(picked) ? picked[0] : picked;
    if (path) setPicker({ mode: "multiple", path });
  };

  const pickerOk = async (pages: number[]) => {
    const p = picker;
    setPicker(null);
    if (!p || pages.length === 0) return;
    if (p.mode === "single") {
      recogniseLicense(p.path, pages[0]);
      return;
    }
    const answer = await ocr.ensure({ allowVision: false });
    if (answer === "local" && mounted.current) setCertImport({ path: p.path, pages });
  };

  // ---- folder import
  const importFolder = async () => {
    if (!current) return;
    if (!isDesktop()) {
      message.info("请在桌面端选择文件夹");
      return;
    }
    const picked = await openDialog({ directory: true }).catch(() => null);
    const dir = Array.isArray(picked) ? picked[0] : picked;
    if (!dir) return;
    const r = (await guard.run(() => companyApi.folderScan(dir), { errorPrefix: "扫描文件夹失败" })) as
      | { items?: FolderItem[]; note?: string | null }
      | undefined;
    if (!r || !mounted.current) return;
    if (!r.items || r.items.length === 0) {
      message.info("这个文件夹里没有文件");
      return;
    }
    setFolder({ dir, items: r.items, note: r.note });
  };

  // ---- recognition fill
  const runFill = async () => {
    if (!current || fillText !== null) return;
    const c = current;
    const answer = await ocr.ensure({ allowVision: false });
    if (answer !== "local") return;
    setFillText("准备本机识别…");
    try {
      const r = (await companyApi.ocrFill(c.id, (m: unknown) => {
        const text = (m as { message?: string } | null)?.message;
        if (text && mounted.current) setFillText(text);
      })) as unknown as FillResult;
      if (!mounted.current) return;
      const s = fillSummary({ ...r, failed: r?.failed ?? [] });
      message.success({ content: s.text, duration: 6 });
      if (s.warning) message.warning(s.warning);
      setRebuild((n) => n + 1);
      loadCerts(c.id);
      if (r?.licenseFilled) loadList(c.id);
    } catch (e) {
      message.error(refusalText(e));
    } finally {
      if (mounted.current) setFillText(null);
    }
  };

  const noCompany = (text: string) => <Empty description={text} />;
  const options = [
    ...companies.map((c, i) => ({ value: c.id, label: i === 0 ? `${c.name}（本单位）` : c.name })),
    ...(entering ? [{ value: -1, label: "（新建中）" }] : []),
  ];

  return (
    <div data-doc="company-profile" style={{ padding: 24 }}>
      <Space align="center" style={{ marginBottom: 4 }}>
        <BankOutlined style={{ fontSize: 20 }} />
        <Typography.Title level={4} style={{ margin: 0 }}>
          企业信息库
        </Typography.Title>
      </Space>
      <Typography.Paragraph type="secondary">维护企业资质，供投标文件自动填充与「证件到期提醒」。数据全本地保存。</Typography.Paragraph>

      <Card size="small" style={{ marginBottom: 12 }} data-doc="company-switch">
        <Row justify="space-between" align="middle" gutter={8}>
          <Col>
            <Space wrap>
              <span>企业</span>
              <Select
                style={{ minWidth: 256 }}
                placeholder="还没有企业"
                value={current ? current.id : entering ? -1 : undefined}
                options={options}
                onChange={(id: number) => {
                  const c = companies.find((x) => x.id === id);
                  if (c) show(c);
                }}
                data-doc="company-select"
              />
              {isDefault && <Tag color="gold">本单位 · 新建项目默认用它投标</Tag>}
            </Space>
          </Col>
          <Col>
            <Space wrap>
              <Button onClick={startNew} disabled={entering}>
                新建企业
              </Button>
              {current && !isDefault && <Button onClick={setDefault}>设为本单位</Button>}
              {current && !isDefault && (
                <Button danger onClick={remove}>
                  删除企业
                </Button>
              )}
              {entering && <Button onClick={() => show(companies[0] ?? null)}>取消新建</Button>}
            </Space>
          </Col>
        </Row>
      </Card>

      <Card
        size="small"
        style={{ marginBottom: 12 }}
        data-doc="company-basic"
        title={entering ? "新建企业 · 基本信息" : "企业基本信息"}
        extra={
          <Button icon={<ScanOutlined />} loading={ocrBusy.loading} onClick={licenseButton} data-doc="ocr-license">
            营业执照 OCR 识别
          </Button>
        }
      >
        <Form form={form} layout="vertical">
          <Row gutter={12}>
            <Col span={12}>
              <Form.Item name="name" label="企业名称" rules={[{ required: true, message: "请输入企业名称" }]}>
                <Input ref={(el) => (nameRef.current = el)} placeholder="如：某某建设工程有限公司" />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item name="creditCode" label="统一社会信用代码">
                <Input placeholder="如：91110000XXXXXXXXXX" />
              </Form.Item>
            </Col>
            <Col span={8}>
              <Form.Item name="legalPerson" label="法定代表人">
                <Input />
              </Form.Item>
            </Col>
            <Col span={8}>
              <Form.Item name="regCapital" label="注册资本">
                <Input placeholder="如：5000 万元" />
              </Form.Item>
            </Col>
            <Col span={8}>
              <Form.Item name="establishedAt" label="成立日期">
                <DatePicker style={{ width: "100%" }} />
              </Form.Item>
            </Col>
            <Col span={24}>
              <Form.Item name="address" label="注册地址">
                <Input />
              </Form.Item>
            </Col>
            <Col span={24}>
              <Form.Item name="businessScope" label="经营范围">
                <Input.TextArea rows={2} />
              </Form.Item>
            </Col>
          </Row>
        </Form>
        <Button type="primary" loading={saving.loading} onClick={saveBasic} data-doc="company-save">
          保存基本信息
        </Button>
      </Card>

      <Card
        size="small"
        data-doc="company-assets"
        key={`${current?.id ?? "none"}-${rebuild}`}
        extra={
          current ? (
            <Space wrap>
              <Button icon={<FolderOpenOutlined />} onClick={importFolder} data-doc="company-folder-import">
                导入资料文件夹（证照、人员、业绩、财务一次导入）
              </Button>
              <Tooltip title="用本机识别从扫描件里读证书编号、发证机关、有效期，业绩合同的金额、签订与开竣工日期，营业执照的信用代码等；只填空着的，身份证、社保不识别，图片不出本机">
                <Button icon={<ScanOutlined />} loading={fillText !== null} onClick={runFill} data-doc="company-ocr-fill">
                  {fillText ?? "本机识别证书、合同金额与日期"}
                </Button>
              </Tooltip>
            </Space>
          ) : null
        }
      >
        <Tabs
          items={[
            {
              key: "cert",
              label: "证书资质",
              children: current ? (
                <CertTab companyId={current.id} certs={certs} reload={() => loadCerts(current.id)} onImportPdf={importCertPdf} />
              ) : (
                noCompany("请先保存企业基本信息，再维护证书")
              ),
            },
            { key: "perf", label: "业绩", children: current ? <PerfTab companyId={current.id} /> : noCompany("请先保存企业基本信息") },
            { key: "staff", label: "人员", children: current ? <StaffTab companyId={current.id} /> : noCompany("请先保存企业基本信息") },
            { key: "finance", label: "财务", children: current ? <FinanceTab companyId={current.id} /> : noCompany("请先保存企业基本信息") },
          ]}
        />
      </Card>

      <PdfPagePicker open={picker !== null} path={picker?.path ?? null} mode={picker?.mode ?? "single"} onOk={pickerOk} onCancel={() => setPicker(null)} />
      {certImport && current && (
        <CertPdfImportDialog
          companyId={current.id}
          path={certImport.path}
          pages={certImport.pages}
          existingNumbers={certs.map((c) => c.certNo)}
          onClose={() => setCertImport(null)}
          onImported={(n) => {
            setCertImport(null);
            message.success(`已导入 ${n} 张证书`);
            loadCerts(current.id);
          }}
        />
      )}
      {folder && current && (
        <FolderImportDialog
          companyId={current.id}
          dir={folder.dir}
          items={folder.items}
          note={folder.note}
          onClose={() => setFolder(null)}
          onImported={() => {
            setFolder(null);
            loadList(current.id);
            setRebuild((n) => n + 1);
          }}
        />
      )}
      {ocr.node}
    </div>
  );
}
