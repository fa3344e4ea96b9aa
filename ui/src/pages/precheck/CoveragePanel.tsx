import { AimOutlined, MoreOutlined } from "@ant-design/icons";
import { Alert, App, Button, Card, Dropdown, Empty, Progress, Tag, Tooltip } from "antd";
import { useCallback, useEffect, useState } from "react";
import { bidApi } from "../../api";
import { NoProjectHint } from "../../NoProjectHint";
import { coverageState, isUnsettled } from "../../shared/coverage";
import { FitTable } from "../../shared/FitTable";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useProject } from "../../stores/ProjectProvider";
import { COLORS } from "../../theme";
import { coverageScoreText, hitWhereLabel, rateColor } from "./logic";
import { NoBidBodyNotice, PanelHeader, RefreshButton, type PanelProps } from "./panel";

interface CoverageItem {
  scoringId: number;
  title: string;
  score: number | string | null;
  sourcePage: number | null;
  state: string;
  hitSection: string | null;
  hitWhere: string;
  sectionChars: number;
  manualMark: string;
}
interface Coverage {
  total: number;
  answered: number;
  planned: number;
  unanswered: number;
  notApplicable: number;
  rate: number;
  hasBid: boolean;
  answeredMinChars: number;
  items: CoverageItem[];
}

const DESC = "逐条核对每个评分点是否已在投标文件中应答，未应答红标置顶 —— 交标前杜绝「漏评分点废标」。";

export function CoveragePanel({ embedded, onChanged }: PanelProps) {
  const { message } = App.useApp();
  const { projects, projectId, ready } = useProject();
  const [res, setRes] = useState<Coverage | null>(null);
  const g = useGuardedCall();
  const mark = useGuardedCall();

  const compute = useCallback(async () => {
    if (projectId == null) return;
    const r = await g.run(() => bidApi.coverage(projectId) as Promise<Coverage>, { errorPrefix: "计算勾稽失败" });
    if (r) setRes(r);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId]);

  useEffect(() => {
    setRes(null);
    void compute();
  }, [compute]);

  const setMark = async (it: CoverageItem, m: "answered" | "na" | "") => {
    if (projectId == null) return;
    const ok = await mark.run(async () => {
      await bidApi.coverageMark(projectId, it.scoringId, m);
      return true;
    }, { errorPrefix: "标记失败" });
    if (!ok) return;
    message.success(m === "answered" ? "已标记为「已应答」" : m === "na" ? "已标记为「不适用」" : "已取消标记，恢复自动判定");
    await compute();
    onChanged?.();
  };

  if (!embedded && ready && projects.length === 0)
    return <NoProjectHint hint="还没有招标项目。评分点勾稽要拿项目的解析评分点比对标书正文，请先在「招标项目」新建项目" />;

  const refresh = <RefreshButton tip="重新计算" busy={g.loading} onClick={() => void compute()} />;
  const body = () => {
    if (!res)
      return (
        <Card>
          <Empty description={projects.length === 0 ? "暂无招标项目" : "选择项目后计算评分点勾稽"} />
        </Card>
      );
    if (!res.hasBid) return <NoBidBodyNotice purpose="核对评分点覆盖" />;
    if (res.total === 0)
      return (
        <Alert
          type="warning"
          showIcon
          message="尚未解析评分点，无法评估覆盖情况"
          description="该项目的解析结果里没有「评审标准（评分点）」条目。请先到「解析结果」确认已解析招标文件的评分标准。"
        />
      );
    const color = rateColor(res.rate);
    return (
      <>
        <Card size="small" style={{ marginBottom: 12 }}>
          <div style={{ display: "flex", gap: 24, alignItems: "center" }}>
            <Progress
              type="circle"
              size={90}
              percent={res.rate}
              strokeColor={color}
              data-testid="coverage-rate"
              data-color={color}
              format={() => <b style={{ color }}>{`${res.rate}%`}</b>}
            />
            <div>
              <div>评分点应答率</div>
              <div data-testid="coverage-answered">
                <b style={{ fontSize: 20 }}>{`${res.answered} / ${res.total - res.notApplicable}`}</b>{" "}
                <span style={{ fontSize: 12, color: COLORS.mute }}>条已应答</span>
              </div>
              <div style={{ fontSize: 12, color: COLORS.mute }}>
                {`已规划 ${res.planned} · 未应答 ${res.unanswered}`}
                {res.notApplicable > 0 && ` · 不适用 ${res.notApplicable}`}
              </div>
            </div>
            <div style={{ flex: 1 }}>
              {res.unanswered > 0 ? (
                <Alert
                  type="error"
                  showIcon
                  message={`${res.unanswered} 条评分点在大纲和正文里都找不到`}
                  description="下表红色项为未应答评分点——遗漏可能直接失分甚至废标，请到标书编辑器补充对应章节。"
                />
              ) : res.planned > 0 ? (
                <Alert
                  type="warning"
                  showIcon
                  message={`${res.planned} 条评分点只排了章节、正文还没写`}
                  description={`大纲里有对应章节，但该章节正文不足 ${res.answeredMinChars} 字。大纲齐全不等于答过了 —— 请到编辑器逐条补正文。`}
                />
              ) : (
                <Alert type="success" showIcon message="全部评分点均已应答" description="每条评分点对应的章节正文都已写够内容。仍建议人工复核应答的实质质量。" />
              )}
            </div>
          </div>
        </Card>
        <Card size="small" title="评分点逐条勾稽（未应答置顶）">
          <Alert
            type="info"
            showIcon
            style={{ marginBottom: 8 }}
            message={`三态口径：已应答 = 对应章节正文写够 ${res.answeredMinChars} 字；已规划 = 大纲有章节但正文没写够；未应答 = 两处都找不到。`}
            description="匹配为字面比对，误判在所难免 —— 右侧「人工裁决」可直接把某条标为已应答或不适用，标记优先于自动判定。"
          />
          <FitTable<CoverageItem>
            rowKey="scoringId"
            size="small"
            rows={res.items}
            defaultPageSize={15}
            totalSuffix="条评分点"
            scrollX={980}
            onRow={(r) => ({ style: isUnsettled(r.state) ? { background: "#fff1f0" } : undefined })}
            columns={[
              {
                title: "状态",
                width: 100,
                render: (_, r) => {
                  const s = coverageState(r.state);
                  return (
                    <Tooltip title={s?.hint}>
                      <Tag color={s?.color}>{s?.label ?? r.state}</Tag>
                    </Tooltip>
                  );
                },
              },
              {
                title: "评分点",
                render: (_, r) => (
                  <span style={isUnsettled(r.state) ? { color: COLORS.danger, fontWeight: 600 } : { color: COLORS.ink }}>
                    {r.title}
                    {r.manualMark && (
                      <Tag style={{ marginLeft: 6 }} color="purple">
                        人工
                      </Tag>
                    )}
                  </span>
                ),
              },
              { title: "分值", width: 80, align: "center", render: (_, r) => coverageScoreText(r.score) },
              {
                title: "判定依据",
                width: 140,
                render: (_, r) => `${hitWhereLabel(r.hitWhere)}${r.state === "planned" ? ` · ${r.sectionChars}/${res.answeredMinChars} 字` : ""}`,
              },
              {
                title: "命中章节",
                render: (_, r) => (r.hitSection ? <Tag color="blue">{r.hitSection}</Tag> : <span style={{ color: COLORS.muteLight }}>—</span>),
              },
              {
                title: "招标原文页",
                width: 100,
                align: "center",
                render: (_, r) => (r.sourcePage ? `P.${r.sourcePage}` : <span style={{ color: COLORS.muteLight }}>—</span>),
              },
              {
                title: "人工裁决",
                width: 90,
                align: "center",
                render: (_, r) => (
                  <Dropdown
                    trigger={["click"]}
                    menu={{
                      items: [
                        { key: "answered", label: "标记为「已应答」", disabled: r.manualMark === "answered" },
                        { key: "na", label: "标记为「不适用」", disabled: r.manualMark === "na" },
                        { type: "divider" },
                        { key: "clear", label: "取消人工标记（回到自动判定）", disabled: !r.manualMark },
                      ],
                      onClick: ({ key }) => void setMark(r, key === "clear" ? "" : (key as "answered" | "na")),
                    }}
                  >
                    <Button size="small" type="text" icon={<MoreOutlined />} aria-label="人工裁决" data-mark={r.scoringId} />
                  </Dropdown>
                ),
              },
            ]}
          />
        </Card>
      </>
    );
  };

  return (
    <div style={{ padding: embedded ? 0 : 16 }} data-testid="coverage-panel">
      <PanelHeader
        embedded={embedded}
        title="评分点勾稽"
        icon={<AimOutlined />}
        description={DESC}
        selectWidth={240}
        placeholder="选择招标项目"
        right={refresh}
      />
      {body()}
    </div>
  );
}
export default CoveragePanel;
