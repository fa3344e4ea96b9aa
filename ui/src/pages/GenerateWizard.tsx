import { ExclamationCircleOutlined } from "@ant-design/icons";
import { Alert, App, Button, Card, Checkbox, Col, Input, Progress, Row, Select, Space, Steps, Table, Tag, Typography } from "antd";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { bidApi, tenderApi } from "../api";
import { NoProjectHint } from "../NoProjectHint";
import { coverageState, isUnsettled } from "../shared/coverage";
import { ErrorAlert } from "../shared/ErrorAlert";
import { genJobStore, useGenJob } from "../stores/genJobStore";
import { GenProgressCard } from "./editor/GenProgress";
import { useProject } from "../stores/ProjectProvider";
import { useMounted } from "../useMounted";
import {
  DEFAULT_BIZ_OUTLINE, DEFAULT_TECH_OUTLINE, defaultPageTarget, estimatePages, furthestStep, outlineJson, outlineLines, savedOutlineText, scoreText,
  unplacedLabel, type ScoredRow,
} from "./wizard/logic";

interface CoverageItem {
  scoringId: number;
  title: string;
  score: string;
  state: string;
  hitSection?: string | null;
  sectionChars?: number;
}
interface CoverageResult {
  items: CoverageItem[];
  total: number;
  answered: number;
  planned: number;
  unanswered: number;
  notApplicable: number;
  rate: number;
  answeredMinChars: number;
}
interface Suggestion {
  technical?: string[];
  business?: string[];
  technicalIds?: number[];
  /** The price forms (开标一览表, 报价表 …): the price document's outline, never in the business one. */
  price?: string[];
}
interface ParseRow extends ScoredRow {
  id: number;
  category: string;
}

const msg = (e: unknown) => (e instanceof Error ? e.message : String(e));
const STEP_TITLES = ["选项目", "大纲与范围", "评分点对齐并生成"];
const GEN_STEPS = ["保存大纲", "AI 按大纲逐章撰写正文", "写入标书正文"];

export default function GenerateWizard() {
  const { message } = App.useApp();
  const navigate = useNavigate();
  const mounted = useMounted();
  const { projectId, projects, ready, current, selectProject } = useProject();
  const [step, setStep] = useState(0);
  const [scoringCount, setScoringCount] = useState<number | null>(null);
  const [scoringTitles, setScoringTitles] = useState<Map<number, ParseRow>>(new Map());
  const [techText, setTechText] = useState(DEFAULT_TECH_OUTLINE.join("\n"));
  const [bizText, setBizText] = useState(DEFAULT_BIZ_OUTLINE.join("\n"));
  const [incTech, setIncTech] = useState(true);
  const [incBiz, setIncBiz] = useState(true);
  const [coverage, setCoverage] = useState<CoverageResult | null>(null);
  const [aligning, setAligning] = useState(false);
  const [appending, setAppending] = useState(false);
  const [genStep, setGenStep] = useState(-1);
  const [error, setError] = useState<string | null>(null);
  const [suggestion, setSuggestion] = useState<Suggestion | null>(null);
  const [unplaced, setUnplaced] = useState<number[]>([]);
  const [chosen, setChosen] = useState<number[]>([]);
  const [perSection, setPerSection] = useState<number[] | null>(null);
  const [pageLimit, setPageLimit] = useState<number | null>(null);
  const gen = useGenJob(projectId, "technical");

  const longMode = incTech && String(current?.category ?? "").includes("工程");
  const pages = defaultPageTarget(pageLimit);
  const techLines = outlineLines(techText);
  const bizLines = outlineLines(bizText);
  const estimate = estimatePages(perSection ?? techLines.map(() => 0));
  const reach = furthestStep(projectId !== null, scoringCount, coverage !== null);

  // Loading the project's outlines, suggestion and scoring items.
  useEffect(() => {
    setCoverage(null);
    setScoringCount(null);
    setStep(0);
    setUnplaced([]);
    setChosen([]);
    setPerSection(null);
    setPageLimit(null);
    if (projectId === null) return;
    const pid = projectId;
    let alive = true;
    (async () => {
      let saved: Record<string, string> = {};
      try {
        const docs = (await bidApi.list(pid)) as Array<{ docType: string; outlineJson: string }>;
        for (const d of docs ?? []) saved[d.docType] = savedOutlineText(d.outlineJson);
      } catch (e) {
        message.error(`加载已存大纲失败：${msg(e)}`);
        saved = {};
      }
      let sug: Suggestion | null = null;
      try {
        sug = (await bidApi.outlineSuggest(pid)) as Suggestion;
      } catch (e) {
        message.error(`操作失败：${msg(e)}`);
      }
      if (!alive || !mounted.current) return;
      setSuggestion(sug);
      setTechText(saved.technical || (sug?.technical?.length ? sug.technical.join("\n") : DEFAULT_TECH_OUTLINE.join("\n")));
      setBizText(saved.business || (sug?.business?.length ? sug.business.join("\n") : DEFAULT_BIZ_OUTLINE.join("\n")));
      try {
        const rows = (await tenderApi.listParseResults(pid)) as ParseRow[];
        if (!alive || !mounted.current) return;
        const scoring = (rows ?? []).filter((r) => r.category === "scoring");
        setScoringCount(scoring.length);
        setScoringTitles(new Map(scoring.map((r) => [r.id, r])));
      } catch (e) {
        message.error(`加载评分点失败：${msg(e)}`);
      }
    })();
    bidApi
      .techReq(pid)
      .then((r) => {
        const lim = (r as { pageLimit?: number | null })?.pageLimit;
        if (alive && mounted.current) setPageLimit(typeof lim === "number" && lim > 0 ? lim : null);
      })
      .catch(() => undefined);
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId]);

  const saveOutlines = useCallback(async () => {
    if (projectId === null) return;
    const todo: Array<[string, string[]]> = [];
    if (incBiz) todo.push(["business", bizLines]);
    if (incTech) todo.push(["technical", techLines]);
    for (const [type, lines] of todo) {
      const d = (await bidApi.getOrCreate(projectId, type)) as { id: number };
      await bidApi.saveOutline(d.id, outlineJson(lines));
    }
  }, [projectId, incBiz, incTech, bizLines, techLines]);

  const refreshPlan = useCallback(async () => {
    if (!incTech || projectId === null) {
      setUnplaced([]);
      setChosen([]);
      setPerSection(null);
      return;
    }
    try {
      const plan = (await bidApi.genPlan(projectId, "technical")) as { sections?: Array<{ scoringIds?: number[] }>; unplaced?: number[] };
      setPerSection((plan.sections ?? []).map((s) => (s.scoringIds ?? []).length));
      const un = plan.unplaced ?? [];
      setUnplaced(un);
      setChosen(un.filter((id) => suggestion?.technicalIds?.includes(id)));
    } catch {
      setPerSection(null);
      setUnplaced([]);
      setChosen([]);
    }
  }, [incTech, projectId, suggestion]);

  const align = async () => {
    if (!incTech && !incBiz) {
      message.warning("请至少选择一类（商务标 / 技术标）");
      return;
    }
    if (projectId === null) return;
    setAligning(true);
    setError(null);
    try {
      await saveOutlines();
      const cov = (await bidApi.coverage(projectId)) as CoverageResult;
      setCoverage(cov);
      await refreshPlan();
      setStep(2);
    } catch (e) {
      setError(`对齐失败：${msg(e)}`);
    } finally {
      setAligning(false);
    }
  };

  const [savingPrice, setSavingPrice] = useState(false);
  const savePriceOutline = async () => {
    if (projectId === null || !suggestion?.price?.length) return;
    setSavingPrice(true);
    try {
      const d = (await bidApi.getOrCreate(projectId, "price")) as { id: number };
      await bidApi.saveOutline(d.id, outlineJson(suggestion.price));
      message.success("已存为报价文件大纲，到「标书编辑器」选「报价文件」按招标文件格式填写");
    } catch (e) {
      setError(`保存报价文件大纲失败：${msg(e)}`);
    } finally {
      setSavingPrice(false);
    }
  };

  const append = async () => {
    if (projectId === null) return;
    setAppending(true);
    try {
      const old = techLines.length;
      const titles = (await bidApi.outlineAppend(projectId, "technical", chosen)) as string[];
      setTechText(titles.join("\n"));
      const added = titles.length - old;
      setCoverage((await bidApi.coverage(projectId)) as CoverageResult);
      await refreshPlan();
      message.success(added === chosen.length ? `已补 ${added} 章进技术标大纲` : `已补 ${added} 章；另 ${chosen.length - added} 条与新补或已有章节同义，生成时写进那一章`);
    } catch (e) {
      setError(`补章失败：${msg(e)}`);
    } finally {
      setAppending(false);
    }
  };

  const generate = async () => {
    if (projectId === null) return;
    setError(null);
    setGenStep(0);
    try {
      await saveOutlines();
    } catch (e) {
      setGenStep(-1);
      setError(`保存大纲失败：${msg(e)}`);
      return;
    }
    if (!incTech) {
      setGenStep(3);
      message.success("大纲已保存，进入编辑器编制正文");
      navigate("/bid/editor", { state: { docType: "business" } });
      return;
    }
    if (longMode) {
      setGenStep(-1);
      navigate("/bid/editor", { state: { docType: "technical", openLong: true, keepChapters: true } });
      return;
    }
    setGenStep(1);
    genJobStore.run(projectId, "technical");
  };

  // Watches this project's generation going from running to finished.
  const wasRunning = useRef(gen.state.running);
  useEffect(() => {
    const was = wasRunning.current;
    wasRunning.current = gen.state.running;
    if (!was || gen.state.running || genStep < 0) return;
    if (gen.state.completed) {
      setGenStep(3);
      navigate("/bid/editor", { state: { docType: "technical" } });
    } else {
      setGenStep(-1);
      setError(gen.state.error ?? (gen.state.cancelled ? "已停止生成。已写好的章节保持不变，可到「标书编辑器」继续，或只重新生成没写完的章。" : null));
    }
  }, [gen.state.running, gen.state.completed, gen.state.error, gen.state.cancelled, genStep, navigate]);

  const unanswered = useMemo(() => (coverage?.items ?? []).filter((i) => i.state === "unanswered"), [coverage]);

  if (ready && projects.length === 0) return <NoProjectHint hint="还没有招标项目。标书要挂在项目下生成，请先在「招标项目」新建项目并上传招标文件" />;

  const running = gen.state.running;
  const progressCard = step < 2 ? <GenProgressCard job={gen.state} onStop={() => void gen.cancel()} testId="gen-progress" /> : null;
  const noCoverage = !coverage || coverage.total === 0;

  return (
    <div style={{ padding: 16 }} className="gen-wizard">
      <Typography.Title level={4} style={{ marginTop: 0 }}>标书生成向导</Typography.Title>
      <Typography.Paragraph type="secondary">选项目 → 大纲与范围 → 评分点对齐并生成。</Typography.Paragraph>
      <ErrorAlert message={error} onClose={() => setError(null)} />
      <Card size="small" style={{ margin: "12px 0" }}>
        <Typography.Text strong>要写几百页的技术标（施工组织设计）？</Typography.Text>
        <Typography.Paragraph type="secondary" style={{ margin: "4px 0" }}>
          {`设定目标页数（默认约 ${pages} 页），AI 按招标文件规定的目录排三级细纲、在后台逐小节写完，关掉窗口也不影响。需先解析招标文件。`}
        </Typography.Paragraph>
        <Button onClick={() => navigate("/bid/editor", { state: { docType: "technical", openLong: true } })}>按页数生成长篇技术标</Button>
      </Card>
      <div data-doc="wizard-steps">
        <Steps
          current={step}
          onChange={(s) => s <= reach && setStep(s)}
          items={STEP_TITLES.map((t, i) => ({ title: t, disabled: i > reach }))}
          style={{ marginBottom: 16 }}
        />
      </div>
      {progressCard}
      {step === 0 && (
        <Card title="选择招标项目">
          <Select style={{ width: 360 }} placeholder="选择项目" value={projectId ?? undefined} onChange={(v) => selectProject(v)} options={projects.map((p) => ({ value: p.id, label: p.name }))} />
          <div style={{ marginTop: 12 }} data-testid="scoring-line">
            {projectId === null ? (
              <Typography.Text type="secondary">选择项目后读取其评分点。</Typography.Text>
            ) : scoringCount === null ? (
              <Typography.Text type="secondary">正在读取该项目的评分点…</Typography.Text>
            ) : scoringCount === 0 ? (
              <Alert
                type="warning"
                showIcon
                message="该项目还没有解析出评分点，无法做覆盖对齐"
                description="标书的章节要按招标文件的评审标准来排。没有评分点，向导既算不出覆盖情况， AI 也不知道该围绕什么写 —— 请先解析招标文件。"
                action={<Button size="small" onClick={() => navigate("/tender/parse")}>去解析 →</Button>}
              />
            ) : (
              <Typography.Text>{`已解析出 ${scoringCount} 条评分点，将基于它们生成投标文件并做覆盖对齐。`}</Typography.Text>
            )}
          </div>
        </Card>
      )}
      {step === 1 && (
        <Card title="大纲与生成范围">
          <Space style={{ marginBottom: 12 }}>
            生成范围：
            <Checkbox checked={incTech} onChange={(e) => setIncTech(e.target.checked)}>技术标</Checkbox>
            <Checkbox checked={incBiz} onChange={(e) => setIncBiz(e.target.checked)}>商务标</Checkbox>
          </Space>
          <Row gutter={12}>
            {incTech && (
              <Col span={incBiz ? 12 : 24}>
                <Space>
                  技术标大纲（每行一个章节标题，可增删改）：
                  {suggestion?.technical?.length ? <a onClick={() => setTechText(suggestion.technical!.join("\n"))}>按评分点重排</a> : null}
                </Space>
                <Input.TextArea rows={9} value={techText} onChange={(e) => setTechText(e.target.value)} data-testid="tech-outline" />
              </Col>
            )}
            {incBiz && (
              <Col span={incTech ? 12 : 24}>
                <Space>
                  商务标大纲（与技术标各一套，互不复用）：
                  {suggestion?.business?.length ? <a onClick={() => setBizText(suggestion.business!.join("\n"))}>按招标文件响应格式重排</a> : null}
                </Space>
                <Input.TextArea rows={9} value={bizText} onChange={(e) => setBizText(e.target.value)} data-testid="biz-outline" />
              </Col>
            )}
          </Row>
          {suggestion?.price?.length ? (
            <Alert
              data-testid="price-outline"
              type="warning"
              showIcon
              style={{ marginTop: 12 }}
              message="报价文件（单独一份，不写进商务标）："
              description={
                <div>
                  <div style={{ marginBottom: 6 }}>
                    {suggestion.price.map((t) => (
                      <Tag key={t} color="orange">{t}</Tag>
                    ))}
                  </div>
                  <div>缺了开标一览表的投标会被否决。报价表按招标文件的格式单独成册，在「标书编辑器」选「报价文件」填写。</div>
                  <Button size="small" style={{ marginTop: 6 }} loading={savingPrice} onClick={savePriceOutline} data-testid="save-price-outline">
                    存为报价文件大纲
                  </Button>
                </div>
              }
            />
          ) : null}
          {!incTech && !incBiz && <Alert type="warning" showIcon message="请至少勾选一类，否则没有可生成的文件。" style={{ marginTop: 12 }} />}
          <Alert
            type="info"
            showIcon
            style={{ marginTop: 12 }}
            message="企业资质业绩与知识库素材不需要在这里选：AI 生成与「插入企业库」会自动引用「企业信息库」「知识库」里的真实资料，以避免编造。"
          />
        </Card>
      )}
      {step === 2 && (
        <Row gutter={12}>
          <Col span={15}>
            <Card title="评分点 ↔ 章节对齐" extra="未应答 / 已规划置顶">
              {noCoverage ? (
                <Alert type="warning" showIcon message="尚未解析评分点，无法评估覆盖情况" description="该项目的解析结果里没有「评审标准（评分点）」条目，覆盖率无从谈起。请先到「解析结果」解析招标文件。" />
              ) : (
                <Table
                  size="small"
                  rowKey="scoringId"
                  pagination={false}
                  dataSource={coverage!.items}
                  rowClassName={(r) => (isUnsettled(r.state) ? "row-unsettled" : "")}
                  onRow={(r) => ({ style: isUnsettled(r.state) ? { background: "#fff1f0" } : undefined })}
                  columns={[
                    {
                      title: "评分点（分值）",
                      render: (_v, r) => {
                        const st = coverageState(r.state);
                        const bad = isUnsettled(r.state);
                        return (
                          <div>
                            <div style={{ color: bad ? "#cf1322" : undefined }}>
                              {bad && <ExclamationCircleOutlined style={{ marginRight: 4 }} />}
                              {r.title || "（评分点）"}
                            </div>
                            <div style={{ fontSize: 12, color: "#888" }}>
                              {`${scoreText(r.score)} · ${st?.label ?? r.state}`}
                              {r.state === "planned" ? `（章节正文 ${r.sectionChars ?? 0} 字，不足 ${coverage!.answeredMinChars} 字）` : ""}
                            </div>
                          </div>
                        );
                      },
                    },
                    { title: "对齐章节", width: 200, render: (_v, r) => (r.hitSection ? <Tag color="blue">{r.hitSection}</Tag> : "—") },
                    { title: "状态", width: 110, align: "center", render: (_v, r) => <Tag color={coverageState(r.state)?.color}>{coverageState(r.state)?.label ?? r.state}</Tag> },
                  ]}
                />
              )}
            </Card>
          </Col>
          <Col span={9}>
            <Card title="应答情况" style={{ marginBottom: 12 }}>
              {noCoverage ? (
                <Alert type="warning" showIcon message="尚未解析评分点，无法评估覆盖情况" />
              ) : (
                <Space direction="vertical" style={{ width: "100%" }}>
                  <Progress type="circle" percent={coverage!.rate} status={coverage!.rate >= 100 ? "success" : coverage!.unanswered > 0 ? "exception" : "normal"} />
                  <div>
                    {`已应答 ${coverage!.answered} / ${coverage!.total - coverage!.notApplicable} 条`}
                    {coverage!.notApplicable > 0 ? `（另有 ${coverage!.notApplicable} 条标为不适用）` : ""}
                    {`。「已应答」= 对应章节正文写够 ${coverage!.answeredMinChars} 字。`}
                  </div>
                  {unanswered.length > 0 && (
                    <Alert
                      type="error"
                      message={`${unanswered.length} 条评分点未应答`}
                      description={<>大纲和正文里都找不到对应内容，建议回上一步补章节：<br />{unanswered.map((u) => u.title).join("、")}</>}
                    />
                  )}
                  {incTech && unplaced.length > 0 && (
                    <Alert
                      type="warning"
                      message={`${unplaced.length} 条评分点在技术标大纲里没有章节接得住，生成时不会写到`}
                      description={
                        <Space direction="vertical">
                          <Checkbox.Group value={chosen} onChange={(v) => setChosen(v as number[])} options={unplaced.map((id) => ({ value: id, label: unplacedLabel(id, scoringTitles.get(id), suggestion?.technicalIds) }))} />
                          <Button size="small" loading={appending} disabled={chosen.length === 0} onClick={append}>{`把勾选的 ${chosen.length} 条补进技术标大纲`}</Button>
                        </Space>
                      }
                    />
                  )}
                  {coverage!.planned > 0 && (
                    <Alert type="warning" message={`${coverage!.planned} 条已规划、正文还没写`} description="大纲里排了章节，但对应正文还是空的或太短。下面点「生成」由 AI 按评分点起草，之后到编辑器逐条改稿。" />
                  )}
                  {coverage!.unanswered === 0 && coverage!.planned === 0 && <Alert type="success" message="每条评分点都已在正文中应答（仍建议人工复核应答质量）" />}
                </Space>
              )}
            </Card>
            <Card title="生成">
              <div>项目：{current?.name ?? "—"}</div>
              <div>
                范围：
                {[incTech ? `技术标 ${techLines.length} 章` : "", incBiz ? `商务标 ${bizLines.length} 章` : ""].filter(Boolean).join(" + ") || "—"}
              </div>
              {(genStep >= 0 || running) && (
                <Steps
                  size="small"
                  direction="vertical"
                  current={running ? 1 : genStep}
                  style={{ margin: "8px 0" }}
                  items={GEN_STEPS.map((t, i) => ({ title: t, description: i === 1 && !incTech ? "未勾选技术标，跳过" : undefined }))}
                />
              )}
              <GenProgressCard job={gen.state} onStop={() => void gen.cancel()} testId="gen-progress" />
              <Button
                type="primary"
                data-doc="gen-start"
                style={{ marginTop: 8 }}
                loading={running || (genStep >= 0 && genStep <= 2)}
                disabled={!incTech && !incBiz}
                onClick={generate}
              >
                {longMode ? `按页数生成长篇技术标（约 ${pages} 页）` : incTech ? `按大纲逐章生成技术标正文（约 ${estimate} 页）` : "保存大纲并进入编辑器"}
              </Button>
              {incTech ? (
                <Typography.Paragraph type="secondary" style={{ marginTop: 8, fontSize: 12 }} data-doc="gen-mode-hint">
                  {longMode
                    ? `工程类技术标按目标页数写：沿用上面 ${techLines.length} 章作一级章节，AI 再排节和小节、逐小节写，${pageLimit ? `目标为招标文件上限 ${pageLimit} 页的九成` : "招标文件没写页数上限，默认 600 页"}。下一步可改页数、看细纲，后台运行约需 1 小时。`
                    : `每章写一次，合计约 ${estimate} 页，适合篇幅要求不高的标书。要写几百页的施工组织设计，请用页面顶部的「按页数生成长篇技术标」。`}
                </Typography.Paragraph>
              ) : incBiz ? (
                <Typography.Paragraph type="secondary" style={{ marginTop: 8, fontSize: 12 }}>
                  只勾了商务标：商务标正文是投标函、资格与财务证明、报价这类事实材料， 由编辑器的「商务自动填充」从企业库取真实字段，不交给 AI 写，以免编造资质。
                </Typography.Paragraph>
              ) : null}
            </Card>
          </Col>
        </Row>
      )}
      <Space style={{ marginTop: 16 }}>
        <Button disabled={step === 0} onClick={() => setStep(step - 1)}>上一步</Button>
        {step === 0 && (
          <Button type="primary" disabled={projectId === null || !scoringCount} onClick={() => setStep(1)}>下一步</Button>
        )}
        {step === 1 && longMode && (
          <Button onClick={generate}>
            {`工程类技术标：下一步按页数生成（约 ${pages} 页），沿用这里排的章`}
          </Button>
        )}
        {step === 1 && (
          <Button type="primary" data-doc="align-outline" loading={aligning} onClick={align}>保存大纲并对齐评分点</Button>
        )}
      </Space>
    </div>
  );
}
