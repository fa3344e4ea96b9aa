import {
  DeleteOutlined,
  DownloadOutlined,
  EditOutlined,
  EllipsisOutlined,
  KeyOutlined,
  PlusOutlined,
  SearchOutlined,
  UploadOutlined,
} from "@ant-design/icons";
import { Alert, App, Button, Card, Col, DatePicker, Dropdown, Form, Input, InputNumber, Modal, Row, Select, Space, Switch, Tabs, Tag, Typography } from "antd";
import dayjs, { type Dayjs } from "dayjs";
import { useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { companyApi, isDesktop, openDialog, pkgApi, saveDialog, tenderApi, type TenderProject } from "../api";
import { fileNameOf } from "../ExportedAlert";
import { FitTable } from "../shared/FitTable";
import { CATEGORY_COLORS, CREATE_STATUSES, PROJECT_CATEGORIES, PROJECT_STATUSES, STATUS_COLORS } from "../shared/types";
import { readLocalParam } from "../stores/localParams";
import { useProject } from "../stores/ProjectProvider";
import { RecordFormDialog, useRecordDialog } from "../shared/RecordDialog";
import { useGuardedCall } from "../shared/useGuardedCall";
import { COLORS } from "../theme";
import { choiceRequired, deadlineInfo, filterProjects, IMPORT_ACTION_TEXT, MIN_PASSPHRASE, statusTabs } from "./projects/logic";

interface Company {
  id: number;
  name: string;
}

export default function Projects() {
  const { message, modal } = App.useApp();
  const navigate = useNavigate();
  const location = useLocation();
  const { projects, projectId, selectProject, reload } = useProject();
  const rows = projects as unknown as TenderProject[];
  const guard = useGuardedCall();
  const saveGuard = useGuardedCall();
  const [tab, setTab] = useState("全部");
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState<string | undefined>();
  const [owner, setOwner] = useState("");
  const [companies, setCompanies] = useState<Company[]>([]);
  const [warnDays, setWarnDays] = useState(3);
  const dialog = useRecordDialog<TenderProject>();
  // Only the last opening asked for goes ahead once the company list is in.
  const opening = useRef(0);
  const [files, setFiles] = useState<string[]>([]);
  const [share, setShare] = useState<TenderProject | null>(null);
  const [encrypt, setEncrypt] = useState(true);
  const [pass, setPass] = useState("");
  const [merge, setMerge] = useState<{ path: string; inspect: Record<string, unknown>; pass: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const handledCreate = useRef<string | null>(null);

  const loadCompanies = async () => {
    if (!isDesktop()) return [] as Company[];
    const list = ((await guard.run(() => companyApi.list())) as Company[] | undefined) ?? [];
    setCompanies(list);
    return list;
  };

  useEffect(() => {
    readLocalParam("param.deadlineWarnDays").then(setWarnDays).catch(() => undefined);
    // The stages are derived from files, parses and bodies, which other pages change: read them fresh.
    if (isDesktop()) void reload();
    loadCompanies();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // "新建招标项目" in the top bar hands over `openCreate`, also while this page is already open: each
  // such navigation (a new location key) opens the dialog once.
  useEffect(() => {
    const st = location.state as { openCreate?: boolean } | null;
    if (!st?.openCreate || handledCreate.current === location.key) return;
    handledCreate.current = location.key;
    navigate(location.pathname, { replace: true, state: null });
    openCreate();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [location.key]);

  const defaultCompany = companies[0]?.id;

  const openCreate = async () => {
    const mine = ++opening.current;
    await loadCompanies();
    if (mine !== opening.current) return;
    setFiles([]);
    dialog.openNew();
  };

  const openEdit = async (p: TenderProject) => {
    const mine = ++opening.current;
    await loadCompanies();
    if (mine !== opening.current) return;
    dialog.openEdit(p);
  };

  const valuesOf = (p: TenderProject | null): Record<string, unknown> =>
    p
      ? {
          code: p.code,
          name: p.name,
          category: p.category || undefined,
          status: p.status,
          deadline: p.deadline ? dayjs(p.deadline) : undefined,
          owner: p.owner,
          budget: p.budget ?? undefined,
          remark: p.remark,
          companyId: p.companyId ?? companies[0]?.id,
        }
      : { code: "", name: "", category: "货物", status: "进行中", deadline: undefined, owner: "", budget: undefined, remark: "", companyId: companies[0]?.id };

  const chooseFiles = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端选择文件（浏览器预览不支持原生文件对话框）");
      return;
    }
    const r = await openDialog({ multiple: true, filters: [{ name: "招标文件", extensions: ["pdf", "ofd", "docx", "doc", "zip"] }] });
    if (!r) return;
    setFiles(Array.isArray(r) ? r : [r]);
  };

  const save = async (v: Record<string, unknown>, editing: TenderProject | null) => {
    const input = {
      code: String(v.code ?? "").trim(),
      name: String(v.name ?? "").trim(),
      category: v.category ?? "",
      status: v.status ?? "",
      deadline: v.deadline ? (v.deadline as Dayjs).toDate().toISOString() : null,
      owner: String(v.owner ?? "").trim(),
      stage: editing ? editing.stage : "",
      budget: typeof v.budget === "number" ? v.budget : null,
      remark: String(v.remark ?? "").trim(),
    };
    const chosen = (v.companyId as number | undefined) ?? null;
    const companyId = chosen === defaultCompany ? null : chosen;
    const newId = await saveGuard.run(
      async () => {
        if (editing) {
          await tenderApi.updateProject(editing.id, input);
          if (companyId !== (editing.companyId ?? null)) await tenderApi.setCompany(editing.id, companyId);
          return editing.id;
        }
        return (await tenderApi.createProject(input, companyId)) as number;
      },
      { errorPrefix: editing ? "更新失败" : "新建失败" },
    );
    if (newId === undefined) return false;
    dialog.close();
    await reload();
    if (editing) {
      message.success("已更新");
      return true;
    }
    if (files.length > 0) {
      selectProject(newId);
      navigate("/tender/upload", { state: { projectId: newId, autoUpload: files } });
      return true;
    }
    modal.confirm({
      title: `已创建招标项目「${input.name}」`,
      content: "接下来上传招标文件，才能解析出评分点、资格项与废标项。现在就去上传吗？",
      okText: "去上传招标文件",
      cancelText: "稍后再说",
      onOk: () => {
        selectProject(newId);
        navigate("/tender/upload");
      },
    });
    return true;
  };

  const remove = (p: TenderProject) => {
    modal.confirm({
      title: `删除项目「${p.name}」？`,
      content: "其招标文件 / 解析结果 / 投标文件 / 偏离条目将一并删除，不可恢复。",
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        const ok = await guard.run(() => tenderApi.deleteProject(p.id), { errorPrefix: "删除失败" });
        if (ok === undefined) return;
        message.success("已删除");
        await reload();
      },
    });
  };

  const enter = (p: TenderProject) => {
    selectProject(p.id);
    navigate("/tender/upload");
  };

  const openShare = (p: TenderProject) => {
    if (!isDesktop()) {
      message.info("请在桌面端导出");
      return;
    }
    setPass("");
    setEncrypt(true);
    setShare(p);
  };

  const confirmAsync = (opts: Parameters<typeof modal.confirm>[0]) =>
    new Promise<boolean>((resolve) => modal.confirm({ ...opts, onOk: () => resolve(true), onCancel: () => resolve(false) }));

  const doExport = async () => {
    if (!share) return;
    const p = pass.trim();
    if (encrypt) {
      if (p.length < MIN_PASSPHRASE) {
        message.warning(`协作口令至少 ${MIN_PASSPHRASE} 位；或关闭「加密项目包」后再导出`);
        return;
      }
      const go = await confirmAsync({
        title: "记牢这个口令",
        content:
          "口令不会存在本机任何地方，我们也无法帮你找回。忘了它，这一份项目包就永久打不开了（当前正在用的项目数据不受影响）。口令请线下告知导入方，建议存进密码管理器。",
        okText: "我记牢了，继续导出",
        cancelText: "返回修改",
      });
      if (!go) return;
    } else {
      const go = await confirmAsync({
        title: "确认导出不加密的项目包？",
        content:
          "不加密的项目包里是可直接打开的标书正文与招标文件附件。任何拿到这个文件的人（拷走 U 盘、转发到群里、上传网盘）都能直接看。除非你确定它只会待在加密盘里，否则建议加密。",
        okText: "我知道风险，仍要导出",
        okButtonProps: { danger: true },
        cancelText: "返回加密",
      });
      if (!go) return;
    }
    const savePath = await saveDialog({ defaultPath: `${share.name}.vorlaproj`, filters: [{ name: "墨衡项目包", extensions: ["vorlaproj"] }] });
    if (!savePath) return;
    setBusy(true);
    const r = await guard.run(() => pkgApi.exportProject(share.id, savePath, encrypt ? p : ""), { errorPrefix: "导出失败" });
    setBusy(false);
    if (!r) return;
    setShare(null);
    setPass("");
    message.success(`已导出项目包（${r.entityTotal} 条数据、${r.assetCount} 个附件，${encrypt ? "已用口令加密" : "未加密"}）`);
  };

  const doImport = async (path: string, strategy: string, passphrase: string) => {
    setBusy(true);
    const r = (await guard.run(() => pkgApi.importProject(path, strategy, passphrase), { errorPrefix: "导入失败" })) as
      | { action?: string; projectName?: string }
      | undefined;
    setBusy(false);
    setMerge(null);
    if (!r) return;
    message.success(`${IMPORT_ACTION_TEXT[r.action ?? ""] ?? "完成"}：${r.projectName ?? ""}`);
    await reload();
  };

  const startImport = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端导入");
      return;
    }
    const path = (await openDialog({ filters: [{ name: "墨衡项目包", extensions: ["vorlaproj"] }] })) as string | null;
    if (!path || Array.isArray(path)) return;
    setBusy(true);
    let inspect = (await guard.run(() => pkgApi.inspect(path, ""), { errorPrefix: "读取包失败" })) as Record<string, unknown> | undefined;
    setBusy(false);
    if (!inspect) return;
    let passphrase = "";
    if (inspect.needsPassphrase) {
      let typed = "";
      const go = await confirmAsync({
        title: "这是一份加密项目包",
        content: (
          <div>
            <p>请填写导出方给你的协作口令。口令错误不会动到当前数据。</p>
            <Input.Password autoFocus placeholder="协作口令" onChange={(e) => (typed = e.target.value)} />
          </div>
        ),
        okText: "继续",
        cancelText: "取消",
      });
      passphrase = typed.trim();
      if (!go || !passphrase) return;
      setBusy(true);
      inspect = (await guard.run(() => pkgApi.inspect(path, passphrase), { errorPrefix: "读取包失败" })) as Record<string, unknown> | undefined;
      setBusy(false);
      if (!inspect) return;
    }
    if (inspect.conflict) setMerge({ path, inspect, pass: passphrase });
    else await doImport(path, "useTheirs", passphrase);
  };

  const filtered = useMemo(() => filterProjects(rows, { tab, search, category, owner }), [rows, tab, search, category, owner]);
  const companyName = (id: number) => companies.find((c) => c.id === id)?.name ?? "已删除的企业";

  const columns = [
    {
      title: "项目名称",
      dataIndex: "name",
      render: (_: unknown, p: TenderProject) => (
        // The name gives way to its tags inside the cell: nothing is drawn over the next column.
        <div style={{ display: "flex", alignItems: "center", gap: 4, minWidth: 0, overflow: "hidden" }} data-doc="project-name-cell">
          <Typography.Text strong ellipsis={{ tooltip: p.name }} style={{ maxWidth: 320, minWidth: 0, flex: "0 1 auto" }}>
            {p.name}
          </Typography.Text>
          {p.id === projectId && (
            <Tag color="blue" style={{ flex: "none", marginInlineEnd: 0 }}>
              当前
            </Tag>
          )}
          {p.companyId !== null && p.companyId !== defaultCompany && (
            <Tag style={{ flex: "none", marginInlineEnd: 0 }}>代投：{companyName(p.companyId)}</Tag>
          )}
        </div>
      ),
    },
    {
      title: "招标编号",
      dataIndex: "code",
      width: 112,
      render: (v: string) =>
        v ? (
          <Typography.Text type="secondary" ellipsis={{ tooltip: v }}>
            {v}
          </Typography.Text>
        ) : (
          "—"
        ),
    },
    { title: "类型", dataIndex: "category", width: 80, render: (v: string) => (v ? <Tag color={CATEGORY_COLORS[v]}>{v}</Tag> : "—") },
    {
      title: "预算(万元)",
      dataIndex: "budget",
      width: 100,
      align: "right" as const,
      render: (v: number | null) =>
        v === null || v === undefined ? "—" : v.toLocaleString("zh-CN", { minimumFractionDigits: 2, maximumFractionDigits: 2 }),
    },
    {
      title: "投标截止",
      dataIndex: "deadline",
      width: 140,
      render: (v: string | null) => {
        const d = deadlineInfo(v, warnDays, new Date());
        if (!d) return <span style={{ color: COLORS.muteLight }}>—</span>;
        return (
          <div>
            <div>{d.text}</div>
            <div style={{ fontSize: 12, color: d.danger ? COLORS.danger : COLORS.muteLight, fontWeight: d.passed ? 400 : 500 }}>{d.remain}</div>
          </div>
        );
      },
    },
    { title: "负责人", dataIndex: "owner", width: 80, ellipsis: true, render: (v: string) => v || "—" },
    {
      title: "阶段",
      dataIndex: "derivedStage",
      width: 118,
      render: (v: string, p: TenderProject) =>
        v ? (
          <Typography.Text type="secondary" ellipsis={{ tooltip: p.stage ? `自填备注：${p.stage}` : v }}>
            {v}
          </Typography.Text>
        ) : (
          "—"
        ),
    },
    { title: "状态", dataIndex: "status", width: 80, render: (v: string) => <Tag color={STATUS_COLORS[v]}>{v}</Tag> },
    {
      title: "操作",
      key: "ops",
      width: 200,
      render: (_: unknown, p: TenderProject) => (
        <Space onClick={(e) => e.stopPropagation()}>
          <Typography.Link onClick={() => enter(p)}>进入</Typography.Link>
          <Typography.Link onClick={() => openEdit(p)}>
            <EditOutlined /> 编辑
          </Typography.Link>
          <Dropdown
            trigger={["click"]}
            menu={{
              items: [
                { key: "share", icon: <DownloadOutlined />, label: "打包分享（项目包）", disabled: busy },
                { type: "divider" },
                { key: "delete", icon: <DeleteOutlined />, label: "删除项目", danger: true },
              ],
              onClick: ({ key }) => (key === "share" ? openShare(p) : remove(p)),
            }}
          >
            <Typography.Link>
              <EllipsisOutlined /> 更多
            </Typography.Link>
          </Dropdown>
        </Space>
      ),
    },
  ];

  return (
    <div style={{ padding: 24, display: "flex", flexDirection: "column", gap: 16, minHeight: 0, flex: 1 }}>
      <div style={{ display: "flex", justifyContent: "space-between", alignItems: "flex-start" }}>
        <div>
          <Typography.Title level={4} style={{ margin: 0 }}>
            招标项目
          </Typography.Title>
          <Typography.Text type="secondary">统一管理所有招标项目，从上传招标文件到中标全流程跟踪。</Typography.Text>
        </div>
        <Space>
          <Dropdown
            menu={{
              items: [{ key: "import", icon: <UploadOutlined />, label: "导入同事导出的项目包（.vorlaproj）" }],
              onClick: () => startImport(),
            }}
          >
            <Button icon={<EllipsisOutlined />} loading={busy}>
              更多
            </Button>
          </Dropdown>
          <Button type="primary" icon={<PlusOutlined />} onClick={openCreate} data-doc="project-create">
            新建项目
          </Button>
        </Space>
      </div>
      <Card style={{ flex: 1, minHeight: 0 }} styles={{ body: { display: "flex", flexDirection: "column", height: "100%" } }}>
        <Tabs activeKey={tab} onChange={setTab} items={statusTabs(rows).map((t) => ({ key: t.key, label: t.label }))} />
        <Space style={{ marginBottom: 12 }} wrap>
          <Input
            allowClear
            prefix={<SearchOutlined />}
            placeholder="项目名称 / 招标编号"
            style={{ width: 220 }}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          <Select
            allowClear
            placeholder="招标类型"
            style={{ width: 140 }}
            value={category}
            onChange={setCategory}
            options={PROJECT_CATEGORIES.map((c) => ({ value: c, label: c }))}
          />
          <Input allowClear placeholder="负责人" style={{ width: 140 }} value={owner} onChange={(e) => setOwner(e.target.value)} />
          <Button
            onClick={() => {
              setSearch("");
              setCategory(undefined);
              setOwner("");
              setTab("全部");
            }}
          >
            重置
          </Button>
        </Space>
        <FitTable<TenderProject>
          rowKey="id"
          scrollX={1080}
          rows={filtered}
          loading={guard.loading}
          resetKey={[tab, search, category ?? "", owner].join("|")}
          columns={columns}
          onRow={(p) => ({ onClick: () => enter(p), style: { cursor: "pointer" } })}
          locale={
            rows.length === 0
              ? {
                  emptyText: (
                    <div style={{ padding: 24 }}>
                      <div style={{ marginBottom: 12 }}>三步开始：新建项目 → 上传招标文件（PDF / Word / OFD / zip）→ 自动解析</div>
                      <Button type="primary" icon={<PlusOutlined />} onClick={openCreate}>
                        新建项目
                      </Button>
                    </div>
                  ),
                }
              : undefined
          }
        />
      </Card>

      <RecordFormDialog<TenderProject, Record<string, unknown>>
        key={dialog.seq}
        dialog={dialog}
        title={(p) => (p ? "编辑招标项目" : "新建招标项目")}
        width={620}
        values={valuesOf}
        onSave={save}
        formProps={{ requiredMark: "optional" }}
      >
        {(_form, record) => (
          <>
            <Form.Item name="name" label="项目名称" rules={[{ required: true, message: "请输入项目名称" }]}>
              <Input placeholder="如：市第一人民医院医疗设备采购项目（二次）" />
            </Form.Item>
            <Form.Item
              name="companyId"
              label="投标人"
              help={companies.length === 0 ? "企业信息库还没有企业，先按本单位处理；录入后可回来改" : "帮别的企业做标书时选那家企业；没有就先到「企业信息库」新建"}
            >
              <Select
                placeholder="本单位"
                disabled={companies.length === 0}
                options={companies.map((c, i) => ({ value: c.id, label: i === 0 ? `${c.name}（本单位）` : c.name }))}
              />
            </Form.Item>
            <Row gutter={16}>
              <Col span={12}>
                <Form.Item name="code" label="招标编号">
                  <Input placeholder="如：SYYY-2026-018" />
                </Form.Item>
              </Col>
              <Col span={12}>
                <Form.Item name="category" label="招标类型" rules={[{ required: choiceRequired(record, "category"), message: "请选择类型" }]}>
                  <Select options={PROJECT_CATEGORIES.map((c) => ({ value: c, label: c }))} />
                </Form.Item>
              </Col>
            </Row>
            <Row gutter={16}>
              <Col span={12}>
                <Form.Item name="status" label="状态" rules={[{ required: choiceRequired(record, "status"), message: "请选择状态" }]}>
                  <Select
                    options={(record ? PROJECT_STATUSES : CREATE_STATUSES).map((s) => ({ value: s, label: s }))}
                  />
                </Form.Item>
              </Col>
              <Col span={12}>
                <Form.Item name="deadline" label="投标截止时间">
                  <DatePicker showTime={{ format: "HH:mm" }} format="YYYY-MM-DD HH:mm" style={{ width: "100%" }} />
                </Form.Item>
              </Col>
            </Row>
            <Row gutter={16}>
              <Col span={12}>
                <Form.Item name="owner" label="负责人">
                  <Input placeholder="如：张明" />
                </Form.Item>
              </Col>
              <Col span={12}>
                <Form.Item name="budget" label="预算金额(万元)">
                  <InputNumber min={0} precision={2} placeholder="如：1860.00" style={{ width: "100%" }} />
                </Form.Item>
              </Col>
            </Row>
            {record ? (
              <Form.Item label="阶段">
                <Typography.Text>{record.derivedStage}（按项目进展自动推导，不需要维护）</Typography.Text>
              </Form.Item>
            ) : (
              <Form.Item label="招标文件" help="支持 PDF / OFD / Word / zip 压缩包，可多选；也可以建好项目后再传">
                <Button icon={<UploadOutlined />} onClick={chooseFiles}>
                  选择招标文件
                </Button>
                {files.length > 0 && (
                  <ul style={{ margin: "8px 0 0", paddingLeft: 20 }} data-doc="chosen-files">
                    {files.map((f) => (
                      <li key={f}>{fileNameOf(f)}</li>
                    ))}
                  </ul>
                )}
              </Form.Item>
            )}
            <Form.Item name="remark" label="备注">
              <Input.TextArea rows={2} placeholder="可选" />
            </Form.Item>
          </>
        )}
      </RecordFormDialog>

      <Modal
        open={!!share}
        title={share ? `打包分享「${share.name}」` : ""}
        okText="选择保存位置并导出"
        cancelText="取消"
        width={520}
        destroyOnClose
        confirmLoading={busy}
        onOk={doExport}
        onCancel={() => setShare(null)}
      >
        <p>项目包含该项目的标书正文、招标文件附件、解析结果与偏离表。它会被发给同事、再被同事转发 —— 加密后只有同口令的人打得开。</p>
        <Space style={{ marginBottom: 12 }}>
          <Switch checked={encrypt} onChange={setEncrypt} />
          加密项目包（推荐）
        </Space>
        <Input.Password
          prefix={<KeyOutlined />}
          placeholder={`协作口令，至少 ${MIN_PASSPHRASE} 位`}
          disabled={!encrypt}
          autoComplete="new-password"
          value={pass}
          onChange={(e) => setPass(e.target.value)}
          onPressEnter={doExport}
          style={{ maxWidth: 280 }}
        />
        {!encrypt && (
          <Alert
            style={{ marginTop: 12 }}
            type="warning"
            showIcon
            message="即将导出的项目包不加密"
            description="包里是可以直接打开的标书正文与招标文件附件。拷到 U 盘、发进群、传上网盘之后，拿到文件的人就能直接看。"
          />
        )}
        <Typography.Paragraph type="secondary" style={{ fontSize: 12, marginTop: 12 }}>
          口令用 argon2id + AES-256-GCM 封装整个包（正文 + 附件），口令不进包、不存在本机，我们也无法找回； 请线下告知导入方。改造前导出的明文项目包仍可直接导入，无需口令。
        </Typography.Paragraph>
      </Modal>

      <Modal open={!!merge} title="项目已存在，如何合并？" footer={null} onCancel={() => setMerge(null)}>
        {merge && (
          <>
            <p>
              本地已存在同一项目「{String(merge.inspect.projectName ?? "")}」。 该包来自 {String(merge.inspect.sourceDevice ?? "")}
              {merge.inspect.exportedAt ? `，导出于 ${String(merge.inspect.exportedAt).slice(0, 10)}` : ""}。请选择处理方式：
            </p>
            <Space direction="vertical" style={{ width: "100%" }}>
              <Button block onClick={() => doImport(merge.path, "keepMine", merge.pass)}>
                保留我的（不导入）
              </Button>
              <Button block danger onClick={() => doImport(merge.path, "useTheirs", merge.pass)}>
                用对方的（覆盖本地此项目）
              </Button>
              <Button block type="primary" onClick={() => doImport(merge.path, "duplicate", merge.pass)}>
                另存为副本（两份都保留）
              </Button>
            </Space>
          </>
        )}
      </Modal>
    </div>
  );
}
