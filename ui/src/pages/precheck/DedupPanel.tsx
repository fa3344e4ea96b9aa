import { BookOutlined, CopyOutlined, TeamOutlined } from "@ant-design/icons";
import { Alert, App, Button, Card, Col, Empty, Modal, Pagination, Row, Segmented, Space, Statistic, Tabs, Tag } from "antd";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router-dom";
import { bidApi, systemApi } from "../../api";
import { NoProjectHint } from "../../NoProjectHint";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useProject } from "../../stores/ProjectProvider";
import { COLORS } from "../../theme";
import { DEDUP_PAGE, SENSITIVITY, similarityColor, sourceLabel } from "./logic";
import { NoBidBodyNotice, PanelHeader, RefreshButton, type PanelProps } from "./panel";

interface Pair {
  indexA: number;
  indexB: number;
  similarity: number;
  textA: string;
  textB: string;
  anchorA: string;
  anchorB: string;
}
interface External {
  index: number;
  similarity: number;
  text: string;
  anchor: string;
  sourceKind: string;
  sourceLabel: string;
  sourceText: string;
}
interface Dedup {
  hasBid: boolean;
  paragraphs: number;
  threshold: number;
  pairs: Pair[];
  pairsCount: number;
  external: External[];
  externalCount: number;
  externalScanned: number;
  externalTruncated: boolean;
  rivalCount: number;
}

const DESC_EMBEDDED = "检测本篇内部、以及与历史标书 / 知识库 / 素材库之间高度雷同的段落，交标前改写降重。";
const DESC_ALONE =
  "检测本篇内部、以及与历史标书 / 知识库 / 素材库之间高度雷同的段落 —— AI 常见的「车轱辘话/复制粘贴」与「整段照搬模板」，评委反感、易判套模板，交标前改写降重。";

const box = (bg: string) => ({ background: bg, borderRadius: 6, padding: 8, fontSize: 13, whiteSpace: "pre-wrap" as const, flex: 1, minWidth: 240 });

export function DedupPanel({ embedded, onLocate }: PanelProps) {
  const { message, modal } = App.useApp();
  const navigate = useNavigate();
  const { projects, projectId, ready } = useProject();
  const [threshold, setThreshold] = useState(75);
  const [res, setRes] = useState<Dedup | null>(null);
  // The back end sends one page of each list with the counts of all: a long bid of
  // repeated boilerplate has tens of thousands of pairs, far too many to draw.
  const [pages, setPages] = useState({ pairs: 1, external: 1 });
  const [rewriting, setRewriting] = useState<string | null>(null);
  const [rewrite, setRewrite] = useState<{ before: string; after: string } | null>(null);
  const g = useGuardedCall();
  const asked = useRef(0);

  const load = useCallback(
    async (at: { pairs: number; external: number }) => {
      if (projectId == null) return;
      const n = ++asked.current;
      const r = await g.run(
        () =>
          bidApi.dedup(projectId, threshold, (at.pairs - 1) * DEDUP_PAGE, DEDUP_PAGE, (at.external - 1) * DEDUP_PAGE, DEDUP_PAGE) as Promise<Dedup>,
        { errorPrefix: "查重失败" },
      );
      // Only the last request's answer is shown: pages clicked quickly answer out of order.
      if (r && n === asked.current) setRes(r);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [projectId, threshold],
  );
  const run = useCallback(() => load(pages), [load, pages]);

  useEffect(() => {
    setRes(null);
    const first = { pairs: 1, external: 1 };
    setPages(first);
    void load(first);
  }, [load]);

  const turn = (list: "pairs" | "external", page: number) => {
    const next = { ...pages, [list]: page };
    setPages(next);
    void load(next);
  };

  const locate = (text: string) => {
    if (onLocate) onLocate(text);
    else navigate("/bid/editor", { state: { locateText: text } });
  };

  const aiRewrite = async (text: string) => {
    if (rewriting !== null) return;
    setRewriting(text);
    try {
      const r = await systemApi.llmChat("dedup", text);
      setRewrite({ before: text, after: String(r ?? "").trim() });
    } catch (e) {
      modal.error({ title: "AI 改写失败", content: e instanceof Error ? e.message : String(e), okText: "知道了" });
    } finally {
      setRewriting(null);
    }
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(rewrite?.after ?? "");
      message.success("改写稿已复制，去编辑器粘贴替换原段即可");
    } catch {
      message.error("复制失败，请手动选中复制");
    }
  };

  if (!embedded && ready && projects.length === 0)
    return <NoProjectHint hint="还没有招标项目。查重扫的是项目下的标书正文，请先在「招标项目」新建项目" />;

  const simTag = (s: number) => (
    <Tag color={similarityColor(s)} style={{ fontWeight: 600 }}>{`相似度 ${s}%`}</Tag>
  );

  const listPage = (list: "pairs" | "external", total: number, unit: string, rows: ReactNode[]) => (
    <div data-testid={`dedup-${list}`}>
      {rows}
      {total > DEDUP_PAGE && (
        <Pagination
          size="small"
          align="center"
          current={pages[list]}
          pageSize={DEDUP_PAGE}
          total={total}
          showSizeChanger={false}
          showTotal={(t, [a, b]) => `按相似度从高到低，第 ${a}–${b} ${unit}，共 ${t} ${unit}`}
          onChange={(p) => turn(list, p)}
        />
      )}
    </div>
  );

  const body = () => {
    if (!res)
      return (
        <Card>
          <Empty description={projects.length === 0 ? "暂无招标项目" : "选择项目后开始查重"} />
        </Card>
      );
    if (!res.hasBid) return <NoBidBodyNotice purpose="查重" />;
    const found = res.pairsCount + res.externalCount > 0;
    return (
      <>
        <Card size="small" style={{ marginBottom: 12 }}>
          <Row gutter={16} align="middle">
            <Col span={4}>
              <Statistic title="参与比对段落" value={res.paragraphs} suffix="段" />
            </Col>
            <Col span={4}>
              <Statistic title="本篇内部雷同" value={res.pairsCount} suffix="对" valueStyle={{ color: res.pairsCount > 0 ? COLORS.danger : COLORS.success }} />
            </Col>
            <Col span={4}>
              <Statistic title="与外部语料雷同" value={res.externalCount} suffix="处" valueStyle={{ color: res.externalCount > 0 ? COLORS.danger : COLORS.success }} />
            </Col>
            <Col span={12}>
              <div style={{ fontSize: 12, color: COLORS.mute }}>检测敏感度</div>
              <Segmented
                data-doc="dedup-sensitivity"
                value={threshold}
                onChange={(v) => setThreshold(Number(v))}
                options={SENSITIVITY.map((s) => ({ label: s.label, value: s.value }))}
              />
            </Col>
          </Row>
          <div style={{ marginTop: 12 }}>
            {found ? (
              <Alert
                type="warning"
                showIcon
                message={`检出 ${res.pairsCount} 对本篇雷同、${res.externalCount} 处跨库雷同（阈值 ≥ ${res.threshold}%）`}
                description="逐条改写：本篇内部雷同用「AI 改写」重写其中一段；跨库雷同说明整段照搬了模板/历史标书，评标端最容易据此判「套模板」。"
              />
            ) : (
              <Alert
                type="success"
                showIcon
                data-testid="dedup-clean"
                message={`未检出相似度 ≥ ${res.threshold}% 的雷同段落`}
                description={`已比对本篇 ${res.paragraphs} 段与 ${res.externalScanned} 条外部语料（历史标书 / 知识库 / 素材库）。可切到「严格」档进一步排查。`}
              />
            )}
          </div>
        </Card>
        {res.rivalCount > 0 && (
          <Alert
            type="error"
            showIcon
            style={{ marginBottom: 12 }}
            message={`${res.rivalCount} 处段落与同一招标项目的其他投标人标书雷同`}
            description="不同投标人的投标文件异常一致，或由同一单位编制，依《招标投标法实施条例》第四十条视为串通投标。同一招标项目不要同时替多家企业编制标书；项目建错了请删除或改投标人。"
          />
        )}
        {res.externalTruncated && (
          <Alert
            type="info"
            showIcon
            style={{ marginBottom: 12 }}
            message={`外部语料超过上限，本次只比对了前 ${res.externalScanned} 条`}
            description="知识库切片较多时会截断以免体检卡顿。若要全量比对，可先精简知识库或分批查重。"
          />
        )}
        {found && (
          <Card size="small" title="雷同段落（相似度降序）">
            <Tabs
              items={[
                {
                  key: "inner",
                  label: `本篇内部（${res.pairsCount}）`,
                  children: res.pairsCount === 0 ? <Empty description="本篇内部未检出雷同段落" /> : listPage("pairs", res.pairsCount, "对", res.pairs.map((p) => (
                    <div key={`${p.indexA}-${p.indexB}`} data-pair={`${p.indexA}-${p.indexB}`} style={{ border: `1px solid ${COLORS.line}`, borderRadius: 8, padding: 10, marginBottom: 8 }}>
                      <div style={{ display: "flex", alignItems: "center", gap: 8, marginBottom: 8 }}>
                        {simTag(p.similarity)}
                        <span style={{ fontSize: 12, color: COLORS.mute }}>{`段 ${p.indexA} ↔ 段 ${p.indexB}`}</span>
                        <Space style={{ marginLeft: "auto" }}>
                          <Button size="small" onClick={() => locate(p.anchorB)}>{`去编辑器定位段 ${p.indexB}`}</Button>
                          <Button size="small" type="primary" ghost loading={rewriting === p.textB} onClick={() => void aiRewrite(p.textB)}>
                            {`AI 改写段 ${p.indexB}`}
                          </Button>
                        </Space>
                      </div>
                      <div style={{ display: "flex", gap: 8, flexWrap: "wrap" }}>
                        <div style={box(COLORS.bgSoft)}>
                          <div style={{ fontSize: 12, color: COLORS.mute }}>{`段 ${p.indexA}`}</div>
                          {p.textA}
                        </div>
                        <div style={box("#fff1f0")}>
                          <div style={{ fontSize: 12, color: COLORS.mute }}>{`段 ${p.indexB}`}</div>
                          {p.textB}
                        </div>
                      </div>
                    </div>
                  ))),
                },
                {
                  key: "outer",
                  label: `历史标书 / 知识库 / 素材库（${res.externalCount}）`,
                  children: res.externalCount === 0 ? <Empty description="与外部语料未检出雷同" /> : listPage("external", res.externalCount, "处", res.external.map((x, i) => {
                    const known = ["rival", "practice", "history"].includes(x.sourceKind);
                    return (
                      <div key={`${x.index}-${i}`} data-source={x.sourceKind} style={{ border: `1px solid ${COLORS.line}`, borderRadius: 8, padding: 10, marginBottom: 8 }}>
                        <div style={{ display: "flex", alignItems: "center", gap: 8, marginBottom: 8 }}>
                          {simTag(x.similarity)}
                          <span style={{ fontSize: 12 }}>
                            {known ? <TeamOutlined /> : <BookOutlined />} {sourceLabel(x.sourceKind)} · {x.sourceLabel}
                          </span>
                          <Space style={{ marginLeft: "auto" }}>
                            <Button size="small" onClick={() => locate(x.anchor)}>{`去编辑器定位段 ${x.index}`}</Button>
                            <Button size="small" type="primary" ghost loading={rewriting === x.text} onClick={() => void aiRewrite(x.text)}>
                              AI 改写
                            </Button>
                          </Space>
                        </div>
                        <div style={{ display: "flex", gap: 8, flexWrap: "wrap" }}>
                          <div style={box("#fff1f0")}>
                            <div style={{ fontSize: 12, color: COLORS.mute }}>{`本篇 段 ${x.index}`}</div>
                            {x.text}
                          </div>
                          <div style={box(COLORS.bgSoft)}>
                            <div style={{ fontSize: 12, color: COLORS.mute }}>{`${sourceLabel(x.sourceKind)}：${x.sourceLabel}`}</div>
                            {x.sourceText}
                          </div>
                        </div>
                      </div>
                    );
                  })),
                },
              ]}
            />
          </Card>
        )}
      </>
    );
  };

  return (
    <div style={{ padding: embedded ? 0 : 16 }} data-testid="dedup-panel">
      <PanelHeader
        embedded={embedded}
        title="查重降重"
        icon={<CopyOutlined />}
        description={DESC_EMBEDDED}
        alone={DESC_ALONE}
        selectWidth={220}
        placeholder="选择招标项目"
        right={<RefreshButton tip="重新查重" busy={g.loading} onClick={() => void run()} />}
      />
      {body()}
      <Modal
        open={rewrite !== null}
        title="AI 改写稿（降重）"
        width={720}
        onCancel={() => setRewrite(null)}
        footer={[
          <Button key="close" onClick={() => setRewrite(null)}>
            关闭
          </Button>,
          <Button
            key="locate"
            onClick={() => {
              locate((rewrite?.before ?? "").slice(0, 30));
              setRewrite(null);
            }}
          >
            去编辑器定位原段
          </Button>,
          <Button key="copy" type="primary" data-doc="copy-rewrite" onClick={() => void copy()}>
            复制改写稿
          </Button>,
        ]}
      >
        <div style={{ fontSize: 12, color: COLORS.mute }}>原段</div>
        <div style={{ background: COLORS.bgSoft, borderRadius: 6, padding: 8, maxHeight: 128, overflow: "auto", marginBottom: 8 }}>{rewrite?.before}</div>
        <div style={{ fontSize: 12, color: COLORS.mute }}>改写后</div>
        <div data-testid="rewrite-after" style={{ background: COLORS.primaryFaint, borderRadius: 6, padding: 8, maxHeight: 256, overflow: "auto", whiteSpace: "pre-wrap" }}>
          {rewrite?.after}
        </div>
        <div style={{ fontSize: 12, color: COLORS.mute, marginTop: 8 }}>
          改写稿不会自动写回正文 —— 段落与富文本节点不是一一对应，自动替换有改坏稿子的风险。 复制后到编辑器替换，或点「去编辑器定位原段」选中后用浮条的「重写」原地替换。
        </div>
      </Modal>
    </div>
  );
}
export default DedupPanel;
