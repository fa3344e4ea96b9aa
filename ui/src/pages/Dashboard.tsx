import {
  AlertOutlined,
  ArrowRightOutlined,
  CheckOutlined,
  EditOutlined,
  FileSearchOutlined,
  PlusOutlined,
  RocketOutlined,
  SafetyCertificateOutlined,
  UploadOutlined,
} from "@ant-design/icons";
import { Button, Card, Col, Empty, Progress, Row, Space, Spin, Statistic, Table, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { useNavigate } from "react-router-dom";
import { companyApi, systemApi } from "../api";
import { useGuardedCall } from "../shared/useGuardedCall";
import { STATUS_COLORS } from "../shared/types";
import { useProject } from "../stores/ProjectProvider";
import { COLORS } from "../theme";
import { pressable } from "../shared/pressable";
import { useMounted } from "../useMounted";
import {
  deadlineList,
  parseRate,
  recentProjects,
  subtitle,
  todoItems,
  warnDaysOf,
  type BoardProject,
  type DashboardStats,
  type TodoItem,
  type TodoKind,
} from "./dashboard/board";
import {
  doneCount,
  flagSet,
  guideExpanded,
  isBlocked,
  isDone,
  nextStep,
  STEPS,
  stepDetail,
  type OnboardingProgress,
  type StepDef,
} from "./dashboard/guide";
import { certUrgency, URGENCY_STYLE } from "./dashboard/time";

const DISMISSED_KEY = "ui.onboardingDismissed";
const GRADUATED_KEY = "ui.onboardingGraduated";

interface CertRow {
  id: number;
  name: string;
  expireDate?: string | null;
}

const TODO_ICON: Record<TodoKind, { icon: ReactNode; bg: string; color: string }> = {
  confirm: { icon: <FileSearchOutlined />, bg: "#E6F4FF", color: "#1677FF" },
  star: { icon: <SafetyCertificateOutlined />, bg: "#FFF1F0", color: "#CF1322" },
  deadline: { icon: <EditOutlined />, bg: "#FFFBE6", color: "#D48806" },
  cert: { icon: <AlertOutlined />, bg: "#FFF7E6", color: "#D46B08" },
};

const dash = (v: unknown) => (typeof v === "string" && v.trim() ? v : "—");

export default function Dashboard() {
  const navigate = useNavigate();
  const { projects, projectId, current, loading: projectsLoading, selectProject } = useProject();
  const mounted = useMounted();
  const statsCall = useGuardedCall();
  const certCall = useGuardedCall();
  const progressCall = useGuardedCall();
  const [stats, setStats] = useState<DashboardStats | null>(null);
  const [certs, setCerts] = useState<CertRow[] | null>(null);
  const [progress, setProgress] = useState<OnboardingProgress | null>(null);
  const [dismissed, setDismissed] = useState<boolean | null>(null);
  const [graduated, setGraduated] = useState<boolean | null>(null);
  const [peek, setPeek] = useState(false);
  const [settled, setSettled] = useState(false);
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    const t = window.setInterval(() => setNow(Date.now()), 60_000);
    return () => window.clearInterval(t);
  }, []);

  useEffect(() => {
    const a = statsCall
      .run(() => systemApi.dashboardStats() as Promise<unknown>, { errorPrefix: "加载工作台统计失败" })
      .then((s) => {
        if (s && mounted.current) setStats(s as DashboardStats);
      });
    const b = certCall.run(() => companyApi.certExpiring(60) as Promise<unknown>).then((c) => {
      if (c && mounted.current) setCerts(c as CertRow[]);
    });
    Promise.allSettled([a, b]).then(() => mounted.current && setSettled(true));
    const read = (key: string) =>
      (systemApi.settingGet(key) as Promise<unknown>).then(flagSet, () => false);
    read(DISMISSED_KEY).then((v) => mounted.current && setDismissed(v));
    read(GRADUATED_KEY).then((v) => mounted.current && setGraduated(v));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    progressCall
      .run(() => systemApi.onboardingProgress(projectId ?? null) as Promise<unknown>)
      .then((p) => {
        if (p && mounted.current) setProgress(p as OnboardingProgress);
      });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId]);

  useEffect(() => {
    if (graduated === false && progress?.everExported) {
      setGraduated(true);
      (systemApi.settingSet(GRADUATED_KEY, "1") as Promise<unknown>).catch(() => undefined);
    }
  }, [graduated, progress]);

  const warnDays = warnDaysOf(stats);
  const rows = projects as unknown as BoardProject[];
  const deadlines = useMemo(() => deadlineList(rows, now, warnDays), [rows, now, warnDays]);
  const recent = useMemo(() => recentProjects(rows), [rows]);
  const todos = useMemo(() => todoItems(stats, deadlines), [stats, deadlines]);
  const expanded = guideExpanded({ dismissed, graduated, peek }, progress);
  const hasProjects = (stats?.totalProjects ?? 0) > 0;
  const noProject = rows.length === 0;

  const collapse = useCallback(() => {
    setPeek(false);
    setDismissed(true);
    (systemApi.settingSet(DISMISSED_KEY, "1") as Promise<unknown>).catch(() => undefined);
  }, []);

  const openStep = (s: StepDef) =>
    s.openCreate ? navigate(s.target, { state: { openCreate: true } }) : navigate(s.target);
  const openProject = (id: number, path: string) => {
    selectProject(id);
    navigate(path);
  };
  const openTodo = (t: TodoItem) => (t.projectId !== undefined ? openProject(t.projectId, t.target) : navigate(t.target));

  const rate = parseRate(stats);
  const next = progress ? nextStep(progress) : null;
  const done = progress ? doneCount(progress) : 0;
  const showCounters = !(noProject && expanded === true);

  return (
    <div data-doc="dashboard" style={{ padding: 24 }}>
      <div style={{ display: "flex", alignItems: "flex-start", justifyContent: "space-between", marginBottom: 16 }}>
        <div>
          <Typography.Title level={3} style={{ margin: 0 }}>
            工作台
          </Typography.Title>
          <Typography.Text type="secondary" data-doc="dashboard-subtitle">
            {subtitle(stats)}
          </Typography.Text>
        </div>
        <Space>
          {hasProjects && (
            <>
              <Button icon={<UploadOutlined />} onClick={() => navigate("/tender/upload")}>
                上传招标文件
              </Button>
              <Button icon={<EditOutlined />} onClick={() => navigate("/bid/generate")}>
                新建标书
              </Button>
            </>
          )}
          <Button type="primary" icon={<PlusOutlined />} onClick={() => navigate("/tender/projects", { state: { openCreate: true } })}>
            新建招标项目
          </Button>
        </Space>
      </div>
      <Spin spinning={!settled || projectsLoading}>
        {progress && expanded === true && (
          <Card
            data-doc="guide"
            style={{ marginBottom: 16 }}
            title={
              <Space>
                <RocketOutlined style={{ color: COLORS.primary }} />
                {progress.projectCount === 0 ? "开始你的第一份标书" : "开始使用"}
              </Space>
            }
            extra={
              <Space>
                <Button size="small" type="text" onClick={collapse}>
                  收起
                </Button>
                <Tooltip title="以后不再自动展开；随时可点概览下方的「新手引导」重新打开">
                  <Button size="small" type="text" onClick={collapse} data-doc="guide-dismiss">
                    不再显示
                  </Button>
                </Tooltip>
              </Space>
            }
          >
            <Typography.Paragraph type="secondary">
              {progress.projectCount === 0
                ? "跟着下面 8 步走一遍，就能交出第一份标书。每一步的完成状态都按本机真实数据判定，做完自动打勾。"
                : `第 1、2 步是全应用共用的前置；第 4–8 步针对当前项目${current ? `「${current.name}」` : ""}判定，切换顶栏项目后这里会跟着变。`}
            </Typography.Paragraph>
            <div style={{ display: "flex", alignItems: "center", gap: 12, marginBottom: 12 }}>
              <Progress
                percent={Math.round((done / 8) * 100)}
                showInfo={false}
                strokeColor={done === 8 ? COLORS.success : COLORS.primary}
                style={{ flex: 1, margin: 0 }}
              />
              <span data-doc="guide-count">{done} / 8</span>
            </div>
            {STEPS.map((s) => {
              const d = isDone(progress, s.key);
              const blocked = isBlocked(progress, s);
              const isNext = next?.key === s.key;
              return (
                <div key={s.key} data-step={s.key} style={{ display: "flex", alignItems: "center", gap: 12, padding: "8px 0" }}>
                  <span
                    style={{
                      width: 26,
                      height: 26,
                      borderRadius: 13,
                      flex: "none",
                      display: "inline-flex",
                      alignItems: "center",
                      justifyContent: "center",
                      background: d ? COLORS.success : isNext ? COLORS.primary : COLORS.bgHover,
                      color: d || isNext ? "#fff" : COLORS.mute,
                      fontSize: 12,
                    }}
                  >
                    {d ? <CheckOutlined /> : s.no}
                  </span>
                  <div style={{ flex: 1, minWidth: 0 }}>
                    <div style={{ color: d ? COLORS.muteLight : COLORS.ink, fontWeight: 500 }}>{s.title}</div>
                    <div data-doc="step-detail" style={{ color: COLORS.mute, fontSize: 12 }}>
                      {stepDetail(progress, s)}
                    </div>
                  </div>
                  {!d && !blocked && (
                    <Button
                      size="small"
                      type={isNext ? "primary" : "link"}
                      onClick={() => openStep(s)}
                      data-doc="step-go"
                    >
                      去完成 <ArrowRightOutlined />
                    </Button>
                  )}
                </div>
              );
            })}
          </Card>
        )}
        {showCounters && (
          <Row gutter={[16, 16]} style={{ marginBottom: 16 }} data-doc="counters">
            <Col xs={12} lg={6}>
              <Card size="small">
                <Statistic title="进行中招标项目" value={stats?.activeProjects ?? 0} />
                <Typography.Text type="secondary">共 {stats?.totalProjects ?? 0} 个项目</Typography.Text>
              </Card>
            </Col>
            <Col xs={12} lg={6}>
              <Card size="small" data-doc="counter-deadline">
                <Statistic
                  title={`临近截止（≤${warnDays}天）`}
                  value={stats?.nearDeadline ?? 0}
                  valueStyle={(stats?.nearDeadline ?? 0) > 0 ? { color: COLORS.danger } : undefined}
                />
                <Typography.Text type="secondary">
                  {deadlines[0] ? `最近：${deadlines[0].countdown.text}` : "暂无临近截止"}
                </Typography.Text>
              </Card>
            </Col>
            <Col xs={12} lg={6}>
              <Card size="small">
                <Statistic title="解析完成率" value={rate.value} suffix={rate.unit || undefined} />
                <Typography.Text type="secondary">
                  已解析 {stats?.parsedFiles ?? 0} / 共 {stats?.totalFiles ?? 0} 份招标文件
                </Typography.Text>
              </Card>
            </Col>
            <Col xs={12} lg={6}>
              <Card size="small">
                <Statistic title="本月标书生成" value={stats?.monthBids ?? 0} suffix="份" />
                <Typography.Text type="secondary">商务标 / 技术标本月更新数</Typography.Text>
              </Card>
            </Col>
          </Row>
        )}
        {progress && expanded === false && (
          <Card size="small" style={{ marginBottom: 16 }} data-doc="guide-strip">
            <div style={{ display: "flex", alignItems: "center", gap: 12, flexWrap: "wrap" }}>
              <span>
                当前项目：<b>{current?.name ?? "未选择"}</b>
              </span>
              <Space size={4}>
                {STEPS.map((s) => {
                  const d = isDone(progress, s.key);
                  return (
                    <Tooltip key={s.key} title={`${s.no}. ${s.title}${d ? "（已完成）" : ""}`}>
                      <span
                        data-dot={s.key}
                        style={{
                          display: "inline-block",
                          width: 10,
                          height: 10,
                          borderRadius: 5,
                          background: d ? COLORS.success : next?.key === s.key ? COLORS.primary : COLORS.line,
                        }}
                      />
                    </Tooltip>
                  );
                })}
              </Space>
              <span style={{ flex: 1, minWidth: 0 }}>
                {next ? (
                  <>
                    下一步：<b>{next.title}</b> <Typography.Text type="secondary">{stepDetail(progress, next)}</Typography.Text>
                  </>
                ) : (
                  <span style={{ color: COLORS.success }}>8 步都已完成</span>
                )}
              </span>
              {next && (
                <Button size="small" type="primary" onClick={() => openStep(next)}>
                  去完成 <ArrowRightOutlined />
                </Button>
              )}
              <Button size="small" type="link" icon={<RocketOutlined />} onClick={() => setPeek(true)} data-doc="guide-peek">
                新手引导
              </Button>
            </div>
          </Card>
        )}
        <Row gutter={[16, 16]} style={{ marginBottom: 16 }}>
          <Col xs={24} lg={16}>
            <Card
              title="投标截止倒计时"
              extra={<a {...pressable(() => navigate("/tender/projects"), "link")}>查看全部 →</a>}
              data-doc="deadlines"
            >
              {deadlines.length === 0 ? (
                <Empty
                  image={Empty.PRESENTED_IMAGE_SIMPLE}
                  description={
                    noProject
                      ? "还没有招标项目。建好项目并填上投标截止时间后，这里会自动倒计时"
                      : "暂无设定截止时间的在办项目"
                  }
                />
              ) : (
                deadlines.map((e) => {
                  const p = e.project;
                  const meta = [
                    p.code ? `编号 ${p.code}` : "",
                    p.category ? `${p.category}招标` : "",
                    p.owner ? `负责人 ${p.owner}` : "",
                  ].filter(Boolean);
                  return (
                    <Tooltip key={p.id} title={`进入「${p.name}」的标书编辑器`}>
                      <div
                        data-deadline={p.id}
                        {...pressable(() => openProject(p.id, "/bid/editor"))}
                        style={{ display: "flex", alignItems: "center", padding: "8px 0", cursor: "pointer", borderBottom: `1px solid ${COLORS.lineSoft}` }}
                      >
                        <div style={{ flex: 1, minWidth: 0 }}>
                          <div style={{ fontWeight: 500 }}>{p.name}</div>
                          <div style={{ fontSize: 12, color: COLORS.mute }}>{meta.join(" · ")}</div>
                        </div>
                        <Tag color={e.countdown.danger ? "red" : "default"} data-doc="countdown">
                          {e.countdown.text}
                        </Tag>
                      </div>
                    </Tooltip>
                  );
                })
              )}
            </Card>
          </Col>
          <Col xs={24} lg={8}>
            <Card
              title={
                <Space>
                  待办事项
                  {todos.length > 0 && <Tag color="red">{todos.length}</Tag>}
                </Space>
              }
              data-doc="todos"
            >
              {todos.length === 0 ? (
                <Empty
                  image={Empty.PRESENTED_IMAGE_SIMPLE}
                  description={noProject ? "还没有开始：先按上面的步骤建项目、传招标文件，待办会自动出现" : "暂无待办，一切就绪"}
                />
              ) : (
                todos.map((t) => (
                  <div
                    key={t.kind}
                    data-todo={t.kind}
                    {...pressable(() => openTodo(t))}
                    style={{ display: "flex", gap: 10, padding: "8px 0", cursor: "pointer" }}
                  >
                    <span
                      style={{
                        width: 32,
                        height: 32,
                        borderRadius: 8,
                        flex: "none",
                        display: "inline-flex",
                        alignItems: "center",
                        justifyContent: "center",
                        background: TODO_ICON[t.kind].bg,
                        color: TODO_ICON[t.kind].color,
                      }}
                    >
                      {TODO_ICON[t.kind].icon}
                    </span>
                    <div style={{ minWidth: 0 }}>
                      <div style={{ fontWeight: 500 }}>{t.title}</div>
                      <div style={{ fontSize: 12, color: COLORS.mute }}>{t.detail}</div>
                    </div>
                  </div>
                ))
              )}
            </Card>
          </Col>
        </Row>
        <Row gutter={[16, 16]}>
          <Col xs={24} lg={16}>
            <Card title="最近招标项目" extra={<a {...pressable(() => navigate("/tender/projects"), "link")}>进入项目管理 →</a>}>
              <Table<BoardProject>
                data-doc="recent"
                size="small"
                rowKey="id"
                pagination={false}
                dataSource={recent}
                locale={{ emptyText: "暂无项目，先去「招标项目」新建" }}
                onRow={(r) => ({ ...pressable(() => openProject(r.id, "/tender/upload"), null), "aria-label": `打开「${r.name}」`, style: { cursor: "pointer" } })}
                columns={[
                  { title: "项目名称", dataIndex: "name", ellipsis: true, render: dash },
                  { title: "类型", dataIndex: "category", width: 90, render: dash },
                  { title: "阶段", dataIndex: "stage", width: 110, render: dash },
                  {
                    title: "状态",
                    dataIndex: "status",
                    width: 100,
                    render: (s: string) => (s ? <Tag color={STATUS_COLORS[s] ?? "default"}>{s}</Tag> : "—"),
                  },
                ]}
              />
            </Card>
          </Col>
          <Col xs={24} lg={8}>
            <Card title="证件到期提醒" extra={<a {...pressable(() => navigate("/company/profile"), "link")}>管理 →</a>} data-doc="certs">
              {!certs || certs.length === 0 ? (
                <Empty
                  image={Empty.PRESENTED_IMAGE_SIMPLE}
                  description={
                    progress && !progress.stepCompany ? "还没有录入资质证书。录入后这里会提前 60 天提醒续期" : "60 天内无到期证件"
                  }
                />
              ) : (
                certs.map((c) => {
                  const u = certUrgency(c.expireDate, now);
                  const st = URGENCY_STYLE[u.kind];
                  return (
                    <div
                      key={c.id}
                      data-cert={c.id}
                      style={{ display: "flex", alignItems: "center", padding: "8px 10px", marginBottom: 8, borderRadius: 8, background: st.background }}
                    >
                      <div style={{ flex: 1, minWidth: 0 }}>
                        <div style={{ fontWeight: 500 }}>{c.name || "未命名证件"}</div>
                        <div style={{ fontSize: 12, color: COLORS.mute }}>{(c.expireDate || "无到期日") + " 到期"}</div>
                      </div>
                      <span data-doc="urgency" style={{ color: st.color, fontWeight: 600 }}>
                        {u.text}
                      </span>
                    </div>
                  );
                })
              )}
            </Card>
          </Col>
        </Row>
      </Spin>
    </div>
  );
}
