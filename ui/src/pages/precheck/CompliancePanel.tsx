import {
  AuditOutlined,
  CheckCircleFilled,
  ClockCircleOutlined,
  CloseCircleFilled,
  EditOutlined,
  ExclamationCircleFilled,
  QuestionCircleOutlined,
  UndoOutlined,
} from "@ant-design/icons";
import { Alert, App, Button, Card, Checkbox, Col, InputNumber, Progress, Row, Table, Tag, Tooltip, Typography } from "antd";
import dayjs from "dayjs";
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { bidApi, systemApi, tenderApi } from "../../api";
import { NoProjectHint } from "../../NoProjectHint";
import { ErrorAlert } from "../../shared/ErrorAlert";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useProject } from "../../stores/ProjectProvider";
import { COLORS } from "../../theme";
import { adviceText, CHECK_STATUS, QUAL_STATUS, scoreToSend, type Report, type ScoreItem } from "./logic";
import { PanelHeader, type PanelProps } from "./panel";

interface CheckItem {
  key: string;
  item: string;
  basis: string;
  manual: boolean;
  status: string;
  detail: string;
  ackedAt?: string | number | null;
}
interface Checklist {
  items: CheckItem[];
  passed: number;
  risk: number;
  todo: number;
  manualPending: number;
}
interface QualRow {
  key: string;
  requirement: string;
  content: string;
  status: string;
  evidence: string;
  note: string;
}
interface QualReport {
  rows: QualRow[];
  bidder?: string | null;
  checkDate: string;
  gaps: number;
  manual: number;
}
interface ParseItem {
  id: number;
  category: string;
  title: string;
  sourcePage?: number | null;
}

const DESC = "废标风险定位 + 法规依据 + 预估得分 + 优化建议。";

function StatusMark({ status }: { status: string }) {
  const s = CHECK_STATUS[status];
  const style = { color: s?.color ?? COLORS.muteLight };
  const icon =
    status === "pass" || status === "acked" ? (
      <CheckCircleFilled style={style} />
    ) : status === "fail" ? (
      <CloseCircleFilled style={style} />
    ) : status === "warn" ? (
      <ExclamationCircleFilled style={style} />
    ) : status === "todo" ? (
      <EditOutlined style={style} />
    ) : status === "manual" ? (
      <ClockCircleOutlined style={style} />
    ) : (
      <QuestionCircleOutlined style={style} />
    );
  return <Tooltip title={s?.label ?? status}>{icon}</Tooltip>;
}

function ackTime(v: string | number | null | undefined): string | null {
  if (v === null || v === undefined || v === "") return null;
  const d = typeof v === "number" ? dayjs(v < 1e12 ? v * 1000 : v) : dayjs(v);
  return d.isValid() ? d.toDate().toLocaleString("zh-CN") : String(v);
}

export function CompliancePanel({ embedded, report, onChanged }: PanelProps) {
  const navigate = useNavigate();
  const { message } = App.useApp();
  const { projects, projectId, ready } = useProject();
  const [checklist, setChecklist] = useState<Checklist | null>(null);
  const [qual, setQual] = useState<QualReport | null>(null);
  const [invalid, setInvalid] = useState<ParseItem[]>([]);
  const [own, setOwn] = useState<Report | null>(null);
  const [edits, setEdits] = useState<Record<number, number | null>>({});
  const [advice, setAdvice] = useState("");
  const [adviceError, setAdviceError] = useState<string | null>(null);
  const [adviceBusy, setAdviceBusy] = useState(false);
  const g = useGuardedCall();
  const quiet = useGuardedCall();
  const reportRef = useRef(report);
  reportRef.current = report;

  const load = useCallback(async () => {
    setChecklist(null);
    setQual(null);
    setOwn(null);
    setEdits({});
    if (projectId == null) return;
    const [cl, pr, qr] = await Promise.all([
      g.run(() => bidApi.compliance(projectId) as Promise<Checklist>, { errorPrefix: "加载合规自检失败" }),
      quiet.run(() => tenderApi.listParseResults(projectId) as Promise<ParseItem[]>),
      g.run(() => bidApi.qualReport(projectId) as Promise<QualReport>, { errorPrefix: "加载资格要求对照失败" }),
    ]);
    if (cl) setChecklist(cl);
    setInvalid(Array.isArray(pr) ? pr.filter((p) => p.category === "invalid") : []);
    if (qr) setQual(qr);
    if (!reportRef.current) {
      const r = await g.run(() => bidApi.precheck(projectId, "technical") as Promise<Report>, { errorPrefix: "计算模拟评分失败" });
      if (r) setOwn(r);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId, report]);

  useEffect(() => {
    void load();
  }, [load]);

  const shown = report ?? own;
  const score = shown?.score;
  const starNegative = shown?.export?.starNegative ?? [];
  const starPending = shown?.export?.starPending ?? [];
  const hasRisk = starNegative.length > 0 || starPending.length > 0 || invalid.length > 0;

  const after = () => {
    void load();
    onChanged?.();
  };

  const ackQual = async (key: string, checked: boolean) => {
    if (projectId == null) return;
    const ok = await g.run(async () => {
      await bidApi.qualAck(projectId, key, checked);
      return true;
    }, { errorPrefix: "保存核对状态失败" });
    if (ok) after();
  };
  const ackItem = async (key: string, checked: boolean) => {
    if (projectId == null) return;
    const ok = await g.run(async () => {
      await bidApi.complianceAck(projectId, key, checked);
      return true;
    }, { errorPrefix: "保存核对状态失败" });
    if (ok) after();
  };
  const saveScore = async (item: ScoreItem, value: number | null) => {
    if (projectId == null) return;
    const ok = await g.run(async () => {
      await bidApi.precheckScore(projectId, item.scoringId, value);
      return true;
    }, { errorPrefix: "保存估分失败" });
    if (ok) {
      setEdits((e) => {
        const n = { ...e };
        delete n[item.scoringId];
        return n;
      });
      after();
    }
  };
  const blurScore = (item: ScoreItem) => {
    if (!(item.scoringId in edits)) return;
    const send = scoreToSend(edits[item.scoringId], item.manualScore ?? null);
    if (send === undefined) {
      setEdits((e) => {
        const n = { ...e };
        delete n[item.scoringId];
        return n;
      });
      return;
    }
    void saveScore(item, send);
  };

  const genAdvice = async () => {
    const items = score?.items ?? [];
    if (items.length === 0 && invalid.length === 0) {
      message.info("暂无解析数据，请先解析招标文件");
      return;
    }
    const text = adviceText(items, invalid.map((i) => i.title), starNegative, starPending);
    setAdviceBusy(true);
    try {
      const r = await systemApi.llmChat("complianceAdvice", text);
      setAdvice(String(r ?? "").trim());
      setAdviceError(null);
    } catch (e) {
      setAdviceError(`生成失败：${e instanceof Error ? e.message : String(e)}`);
    } finally {
      setAdviceBusy(false);
    }
  };

  if (!embedded && ready && projects.length === 0)
    return <NoProjectHint hint="还没有招标项目。合规自检基于项目的解析条目与偏离表，请先在「招标项目」新建项目" />;

  const toProfile = () => navigate("/company/profile", { state: { projectId } });
  const todo = checklist?.items.some((i) => i.status === "todo");

  return (
    <div style={{ padding: embedded ? 0 : 16 }} data-testid="compliance-panel">
      <PanelHeader embedded={embedded} title="合规自检 / 模拟评分" icon={<AuditOutlined />} description={DESC} selectWidth={220} placeholder="项目" />
      {todo && (
        <Alert
          type="info"
          showIcon
          style={{ marginBottom: 12 }}
          message="尚未录入企业资料，营业执照 / 法定代表人两项无法自动核对"
          description="合规自检里的资质类判定要读「企业信息库」的企业主体与资质证书。录入后这两项会自动变成通过或给出具体缺什么。"
          action={
            <Button type="primary" size="small" onClick={toProfile}>
              去录入企业资料
            </Button>
          }
        />
      )}
      {hasRisk && (
        <Alert
          type="error"
          showIcon
          style={{ marginBottom: 12 }}
          message={`废标风险：${starNegative.length} 项 ★负偏离 · ${starPending.length} 项 ★待应答 · ${invalid.length} 项废标条款`}
          description="以下项可能导致废标，交标前务必逐项核实处理。"
        />
      )}
      {qual && qual.rows.length > 0 && (
        <Card
          size="small"
          data-doc="qual-table"
          style={{ marginBottom: 12 }}
          title="资格要求对照"
          extra={
            <span style={{ fontSize: 12 }}>
              {`投标人 ${qual.bidder || "未设置"} · 按 ${qual.checkDate} 判断证书有效期 · `}
              <b style={{ color: COLORS.danger }}>{qual.gaps}</b>
              {` 项缺证明或到期 · ${qual.manual} 项待人工`}
            </span>
          }
        >
          <Table<QualRow>
            rowKey="key"
            size="small"
            pagination={false}
            dataSource={qual.rows}
            columns={[
              {
                title: "招标要求",
                render: (_, r) => (
                  <div>
                    <div style={{ fontWeight: 500 }}>{r.requirement}</div>
                    <div style={{ fontSize: 12, color: COLORS.mute }}>{r.content}</div>
                  </div>
                ),
              },
              {
                title: "我方证明",
                width: "32%",
                render: (_, r) => (
                  <div>
                    <div>{r.evidence || "—"}</div>
                    {r.note && <div style={{ fontSize: 12, color: COLORS.mute }}>{r.note}</div>}
                  </div>
                ),
              },
              {
                title: "状态",
                width: 90,
                render: (_, r) => <Tag color={QUAL_STATUS[r.status]?.color}>{QUAL_STATUS[r.status]?.label ?? r.status}</Tag>,
              },
              {
                title: "操作",
                width: 150,
                render: (_, r) =>
                  r.status === "acked" ? (
                    <a onClick={() => void ackQual(r.key, false)}>取消核对</a>
                  ) : r.status !== "matched" ? (
                    <span style={{ display: "inline-flex", gap: 12 }}>
                      <a onClick={() => void ackQual(r.key, true)}>已核对</a>
                      <a onClick={toProfile}>去录入</a>
                    </span>
                  ) : null,
              },
            ]}
          />
        </Card>
      )}
      <Row gutter={12}>
        <Col xs={24} lg={14}>
          <Card
            size="small"
            title="合规自检清单"
            style={{ marginBottom: 12 }}
            extra={
              checklist && (
                <span style={{ fontSize: 12 }} data-testid="checklist-counts">
                  <b style={{ color: COLORS.success }}>{checklist.passed}</b> 通过 · <b style={{ color: COLORS.danger }}>{checklist.risk}</b> 风险
                  {checklist.todo > 0 && (
                    <>
                      {" · "}
                      <b style={{ color: COLORS.primary }}>{checklist.todo}</b> 待录入
                    </>
                  )}
                  {` · ${checklist.manualPending} 待人工`}
                </span>
              )
            }
          >
            {checklist && checklist.manualPending > 0 && (
              <Alert
                type="info"
                showIcon
                style={{ marginBottom: 8 }}
                message={`${checklist.manualPending} 项本机查不了，需要你核对后勾选`}
                description="报价、保证金、签字盖章密封、串通投标这几项系统没有可判的数据。核对完勾上「我已核对」，这一项才会转绿、体检才算闭环。勾选会保存，重启仍在。"
              />
            )}
            {!checklist ? (
              <Typography.Text type="secondary">加载中…</Typography.Text>
            ) : (
              checklist.items.map((it) => {
                const when = ackTime(it.ackedAt);
                return (
                  <div key={it.key} data-check={it.key} style={{ display: "flex", gap: 8, padding: "6px 0", borderBottom: `1px solid ${COLORS.lineSoft}` }}>
                    <StatusMark status={it.status} />
                    <div style={{ flex: 1 }}>
                      <span>{it.item}</span>{" "}
                      <Tag bordered={false} color="blue" style={{ fontSize: 11 }}>
                        {it.basis}
                      </Tag>
                      <div style={{ fontSize: 12, color: CHECK_STATUS[it.status]?.color }}>
                        {it.detail}
                        {when && `（${when}）`}
                      </div>
                    </div>
                    {it.manual && (
                      <Checkbox checked={it.status === "acked"} onChange={(e) => void ackItem(it.key, e.target.checked)}>
                        我已核对
                      </Checkbox>
                    )}
                  </div>
                );
              })
            )}
            {hasRisk && (
              <div style={{ marginTop: 8, border: `1px solid ${COLORS.danger}44`, background: `${COLORS.danger}0d`, borderRadius: 8, padding: 8 }}>
                <b style={{ color: COLORS.danger }}>自动检出的废标风险</b>
                <ul style={{ margin: "4px 0 0", paddingLeft: 20 }}>
                  {starNegative.map((t, i) => (
                    <li key={`n${i}`}>{`★ 负偏离：${t}`}</li>
                  ))}
                  {starPending.map((t, i) => (
                    <li key={`p${i}`}>{`★ 待应答：${t}`}</li>
                  ))}
                  {invalid.map((p) => (
                    <li key={`i${p.id}`}>{`废标项：${p.title}${p.sourcePage ? `（原文 P.${p.sourcePage}）` : ""}`}</li>
                  ))}
                </ul>
              </div>
            )}
          </Card>
          <Card
            size="small"
            title="AI 优化建议"
            style={{ marginBottom: 12 }}
            extra={
              <Button size="small" type="primary" loading={adviceBusy} onClick={() => void genAdvice()}>
                生成建议
              </Button>
            }
          >
            <ErrorAlert message={adviceError} onClose={() => setAdviceError(null)} />
            {advice ? (
              <div style={{ whiteSpace: "pre-wrap" }} data-testid="advice-text">
                {advice}
              </div>
            ) : (
              <Typography.Text type="secondary">
                点击「生成建议」，基于评分点应答情况、废标项、★条款给出交标前优化建议（需先在「系统设置 · AI 模型」填写您自己的模型密钥）。
              </Typography.Text>
            )}
          </Card>
        </Col>
        <Col xs={24} lg={10}>
          <Card size="small" title="交标前模拟评分" data-testid="score-card">
            {!shown ? (
              <Typography.Text type="secondary">正在计算…</Typography.Text>
            ) : !score || !score.hasScoring ? (
              <Alert
                type="warning"
                showIcon
                message="尚未解析评分点，无法预估得分"
                description="模拟评分要按招标文件的评分细则逐条推导。请先到「解析结果」解析出评审标准。"
              />
            ) : (
              <div>
                {score.invalidRisk && (
                  <Alert
                    type="error"
                    showIcon
                    style={{ marginBottom: 8 }}
                    message="存在废标级问题，这个分数不代表你能得的分"
                    description="废标是 0 分，不是扣分。请先把上方红色项处理掉。"
                  />
                )}
                {score.unitWarning && <Alert type="warning" showIcon style={{ marginBottom: 8 }} message="评分点单位不统一" description={score.unitWarning} />}
                <div style={{ display: "flex", alignItems: "center", gap: 16 }}>
                  <div style={{ flex: 1 }}>
                    <span style={{ fontSize: 32, fontWeight: 600, color: COLORS.primary }}>{score.total.toFixed(1)}</span>
                    <span>{` / ${score.totalMax} 分`}</span>
                    <div style={{ fontSize: 12, color: COLORS.mute }}>{`系统推导 ${score.totalAuto.toFixed(1)} 分`}</div>
                  </div>
                  <Progress type="circle" size={64} percent={score.percent} />
                </div>
                <div style={{ maxHeight: 320, overflow: "auto", marginTop: 8 }}>
                  {score.items.map((it) => {
                    const manual = it.manualScore !== null && it.manualScore !== undefined;
                    const edited = it.scoringId in edits;
                    return (
                      <div key={it.scoringId} data-score={it.scoringId} style={{ display: "flex", alignItems: "center", gap: 6, padding: "4px 0" }}>
                        <Tooltip title={it.reason}>
                          <Typography.Text ellipsis style={{ flex: 1, minWidth: 0 }}>
                            {it.title}
                          </Typography.Text>
                        </Tooltip>
                        {manual && <Tag color="purple">手调</Tag>}
                        <InputNumber
                          size="small"
                          style={{ width: 64 }}
                          min={0}
                          max={it.maxScore ? it.maxScore : undefined}
                          value={edited ? edits[it.scoringId] : it.score}
                          onChange={(v) => setEdits((e) => ({ ...e, [it.scoringId]: typeof v === "number" ? v : null }))}
                          onBlur={() => blurScore(it)}
                        />
                        <span style={{ width: 36, color: COLORS.mute }}>{it.maxScore ? `/${it.maxScore}` : "/—"}</span>
                        <Tooltip title="恢复系统推导值">
                          <Button size="small" type="text" icon={<UndoOutlined />} disabled={!manual} onClick={() => void saveScore(it, null)} aria-label="恢复系统推导值" />
                        </Tooltip>
                      </div>
                    );
                  })}
                </div>
                <div style={{ fontSize: 12, color: COLORS.mute, marginTop: 8 }}>
                  {score.formula ?? ""}
                  {(score.unscored ?? 0) > 0 &&
                    ` 另有 ${score.unscored} 条评分点未解析出分值（界面标「待人工核」），未计入分母，可在「解析结果」里手工补上。`}
                  {" 估分为自评参考，实际以评标委员会打分为准；手调值已保存。"}
                </div>
              </div>
            )}
          </Card>
        </Col>
      </Row>
    </div>
  );
}
export default CompliancePanel;
