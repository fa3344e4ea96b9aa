import { BarChartOutlined, DownloadOutlined } from "@ant-design/icons";
import { App, Button, Card, Col, Empty, Row, Segmented, Space, Spin, Statistic, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useState } from "react";
import { isDesktop, saveDialog, systemApi } from "../api";
import { ExportedAlert, type ExportedInfo } from "../ExportedAlert";
import { useGuardedCall } from "../shared/useGuardedCall";
import { useMounted } from "../useMounted";
import { COLORS } from "../theme";
import {
  barHeight,
  CATEGORY_PALETTE,
  EMPTY_STATS,
  GRANULARITIES,
  SERIES,
  shares,
  STATUS_PALETTE,
  trendPeak,
  winRateText,
  type Granularity,
  type PeriodRow,
  type ShareRow,
  type Stats,
} from "./stats/statsLogic";

function TrendChart({ periods }: { periods: PeriodRow[] }) {
  if (periods.length === 0) return <Empty description="暂无数据" />;
  const peak = trendPeak(periods);
  return (
    <div>
      <Space size={16} style={{ marginBottom: 8 }}>
        {SERIES.map((s) => (
          <span key={s.key} style={{ fontSize: 12, color: COLORS.inkSoft }}>
            <span style={{ display: "inline-block", width: 10, height: 10, background: s.color, borderRadius: 2, marginRight: 4 }} />
            {s.label}
          </span>
        ))}
      </Space>
      <div data-doc="trend-chart" style={{ height: 180, overflowX: "auto", display: "flex", alignItems: "flex-end", gap: 4 }}>
        {periods.map((p) => (
          <div key={p.period} style={{ flex: "1 0 44px", minWidth: 44, display: "flex", flexDirection: "column", alignItems: "center" }}>
            <div style={{ display: "flex", alignItems: "flex-end", gap: 2, height: 152 }}>
              {SERIES.map((s) => (
                <Tooltip key={s.key} title={`${s.label} ${p[s.key]}`}>
                  <div
                    data-bar={s.key}
                    style={{ width: 10, height: barHeight(p[s.key], peak), background: s.color, borderRadius: "2px 2px 0 0" }}
                  />
                </Tooltip>
              ))}
            </div>
            <Tooltip title={p.period}>
              <div style={{ fontSize: 11, color: COLORS.mute, maxWidth: 64, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}>
                {p.period}
              </div>
            </Tooltip>
          </div>
        ))}
      </div>
    </div>
  );
}

function ShareChart({ rows, palette }: { rows: ShareRow[]; palette: string[] }) {
  if (rows.length === 0) return <Empty description="暂无数据" />;
  return (
    <Space direction="vertical" style={{ width: "100%" }} size={10}>
      {shares(rows).map((r, i) => (
        <div key={r.name} data-share={r.name}>
          <div style={{ display: "flex", justifyContent: "space-between", fontSize: 13 }}>
            <span>{r.name}</span>
            <span style={{ color: COLORS.mute }}>{`${r.count}（${r.percent}%）`}</span>
          </div>
          <div style={{ height: 8, background: COLORS.lineSoft, borderRadius: 4, marginTop: 4 }}>
            <div style={{ width: `${r.percent}%`, height: 8, background: palette[i % 6], borderRadius: 4 }} />
          </div>
        </div>
      ))}
    </Space>
  );
}

export default function Statistics() {
  const { message } = App.useApp();
  const mounted = useMounted();
  const query = useGuardedCall();
  const exporter = useGuardedCall();
  const [g, setG] = useState<Granularity>("month");
  const [stats, setStats] = useState<Stats>(EMPTY_STATS);
  const [exported, setExported] = useState<ExportedInfo | null>(null);

  const load = useCallback(async () => {
    const s = (await query.run(() => systemApi.statsQuery(g), { errorPrefix: "加载统计失败" })) as Stats | undefined;
    if (s) setStats({ ...EMPTY_STATS, ...s });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [g]);

  useEffect(() => {
    void load();
  }, [load]);

  const onExport = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端导出报表");
      return;
    }
    const path = await saveDialog({ defaultPath: `统计报表-${g}.csv`, filters: [{ name: "CSV", extensions: ["csv"] }] });
    if (!path) return;
    const written = (await exporter.run(() => systemApi.statsExportCsv(g, path), { errorPrefix: "导出失败" })) as string | undefined;
    if (!written) return;
    if (mounted.current) message.success(`CSV 报表已导出：${written}`);
    setExported({ path: written, title: "已导出 CSV 报表", note: "UTF-8 BOM 编码，Excel 可直接打开。" });
  };

  const figure = (title: string, value: number | string, extra?: { suffix?: string; color?: string; note?: string }) => (
    <Col xs={12} lg={6}>
      <Card size="small">
        <Statistic title={title} value={value} suffix={extra?.suffix} valueStyle={extra?.color ? { color: extra.color } : undefined} />
        {extra?.note && <div style={{ fontSize: 12, color: COLORS.mute }}>{extra.note}</div>}
      </Card>
    </Col>
  );

  return (
    <div style={{ padding: 24 }}>
      <div style={{ display: "flex", alignItems: "center", justifyContent: "space-between", marginBottom: 16, gap: 16, flexWrap: "wrap" }}>
        <div>
          <Typography.Title level={4} style={{ margin: 0 }}>
            <BarChartOutlined style={{ color: COLORS.primary, marginRight: 8 }} />
            查询统计
          </Typography.Title>
          <Typography.Text type="secondary">招投标全流程数据洞察 · 统计全部在本机计算，不联网。</Typography.Text>
        </div>
        <Space>
          <Segmented value={g} onChange={(v) => setG(v as Granularity)} options={GRANULARITIES} />
          <Button icon={<DownloadOutlined />} loading={exporter.loading} onClick={onExport}>
            导出统计 CSV
          </Button>
        </Space>
      </div>
      <ExportedAlert info={exported} onClose={() => setExported(null)} className="mb-16" />
      <Row gutter={[16, 16]} style={{ marginTop: exported ? 16 : 0 }}>
        {figure("项目总数", stats.totalProjects)}
        {figure("解析量", stats.totalParsed)}
        {figure("投标份数", stats.totalBids, { suffix: "份" })}
        {figure("中标率", winRateText(stats.winRate), {
          suffix: "%",
          color: COLORS.success,
          note: `中标 ${stats.totalWins} ·（中标+流标）为基数`,
        })}
        <Col xs={24} lg={14}>
          <Card title="周期趋势（项目 / 解析 / 投标）" size="small">
            <Spin spinning={query.loading}>
              <TrendChart periods={stats.periods} />
            </Spin>
          </Card>
        </Col>
        <Col xs={24} lg={10}>
          <Card title="招标类型占比" size="small">
            <Spin spinning={query.loading}>
              <ShareChart rows={stats.byCategory} palette={CATEGORY_PALETTE} />
            </Spin>
          </Card>
        </Col>
        <Col xs={24} lg={14}>
          <Card title="项目状态分布" size="small">
            <Spin spinning={query.loading}>
              <ShareChart rows={stats.byStatus} palette={STATUS_PALETTE} />
            </Spin>
          </Card>
        </Col>
      </Row>
    </div>
  );
}
