import { DeleteOutlined, ReloadOutlined } from "@ant-design/icons";
import { App, Button, Card, Col, Empty, Row, Segmented, Space, Statistic, Table, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useState } from "react";
import { llmApi } from "../../llm";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { groupedThousands } from "../../shared/format";
import { COLORS } from "../../theme";
import {
  BREAKDOWN_TITLES,
  compactTokens,
  durationText,
  errorShort,
  kindLabel,
  logTime,
  rowsFor,
  sceneLabel,
  type Breakdown,
  type UsageRow,
  type UsageSummary,
} from "./usageLogic";

interface LogRow {
  id: number;
  at: string;
  scene: string;
  kind: string;
  model: string;
  projectId: number | null;
  durationMs: number;
  promptTokens: number;
  completionTokens: number;
  totalTokens: number;
  inputChars: number;
  ok: boolean;
  error: string;
}

export function UsageSection() {
  const { modal, message } = App.useApp();
  const summaryCall = useGuardedCall();
  const listCall = useGuardedCall();
  const clearCall = useGuardedCall();
  const [days, setDays] = useState<7 | 30 | 90>(30);
  const [breakdown, setBreakdown] = useState<Breakdown>("day");
  const [summary, setSummary] = useState<UsageSummary | null>(null);
  const [rows, setRows] = useState<LogRow[]>([]);

  const load = useCallback(async () => {
    const s = (await summaryCall.run(() => llmApi.usageSummary(days), { errorPrefix: "读取用量失败" })) as UsageSummary | undefined;
    if (s) setSummary(s);
    const l = (await listCall.run(() => llmApi.logList(100))) as LogRow[] | undefined;
    if (l) setRows(l);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [days]);

  useEffect(() => {
    void load();
  }, [load]);

  const onClear = () => {
    modal.confirm({
      title: "清空 AI 调用日志？",
      content: "日志与用量汇总会一起归零（历史 token 统计将不可恢复）。此操作不影响任何标书内容。",
      okText: "清空",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        const n = await clearCall.run(() => llmApi.logClear(), { errorPrefix: "清空失败" });
        if (n === undefined) return;
        message.success(`已清空 ${n} 条`);
        await load();
      },
    });
  };

  const usageRows = rowsFor(summary, breakdown);
  const num = (v: number) => compactTokens(v);

  return (
    <Space direction="vertical" size={16} style={{ width: "100%" }}>
      <Card
        data-doc="usage-card"
        title="AI 用量"
        extra={
          <Space>
            <Segmented
              value={days}
              onChange={(v) => setDays(v as 7 | 30 | 90)}
              options={[
                { value: 7, label: "近 7 天" },
                { value: 30, label: "近 30 天" },
                { value: 90, label: "近 90 天" },
              ]}
            />
            <Tooltip title="重新统计">
              <Button size="small" icon={<ReloadOutlined />} loading={summaryCall.loading || listCall.loading} onClick={() => void load()} />
            </Tooltip>
          </Space>
        }
      >
        <Row gutter={16} style={{ marginBottom: 16 }}>
          <Col span={8}>
            <Statistic title="调用次数" value={summary?.totalCalls ?? 0} suffix="次" />
          </Col>
          <Col span={8}>
            <Statistic title="消耗 token" value={compactTokens(summary?.totalTokens ?? 0)} valueStyle={{ color: COLORS.primary }} />
          </Col>
          <Col span={8}>
            <Statistic
              title="失败次数"
              value={summary?.totalFailed ?? 0}
              suffix="次"
              valueStyle={(summary?.totalFailed ?? 0) > 0 ? { color: COLORS.danger } : undefined}
            />
          </Col>
        </Row>
        <Segmented
          style={{ marginBottom: 12 }}
          value={breakdown}
          onChange={(v) => setBreakdown(v as Breakdown)}
          options={[
            { value: "day", label: "按天" },
            { value: "project", label: "按项目" },
            { value: "scene", label: "按环节" },
          ]}
        />
        {usageRows.length === 0 ? (
          <Empty description="这段时间还没有 AI 调用记录" />
        ) : (
          <Table<UsageRow>
            size="small"
            rowKey="key"
            pagination={false}
            dataSource={usageRows}
            columns={[
              {
                title: BREAKDOWN_TITLES[breakdown],
                dataIndex: "label",
                ellipsis: true,
                render: (l: string, r) => (breakdown === "scene" ? sceneLabel(r.key || l) : l),
              },
              { title: "调用", dataIndex: "calls", width: 70, align: "right" },
              {
                title: "失败",
                dataIndex: "failed",
                align: "right",
                render: (f: number) => (f > 0 ? <span style={{ color: COLORS.danger }}>{f}</span> : "—"),
              },
              { title: "输入 token", dataIndex: "promptTokens", align: "right", render: num },
              { title: "输出 token", dataIndex: "completionTokens", align: "right", render: num },
              { title: "合计", dataIndex: "totalTokens", align: "right", render: (v: number) => <b>{compactTokens(v)}</b> },
            ]}
          />
        )}
        <Typography.Paragraph type="secondary" style={{ fontSize: 12, marginTop: 12, marginBottom: 0 }}>
          token 数来自模型服务商在响应里回报的 usage 字段；个别兼容网关不回报时该次记 0。 流式生成的用量在最后一帧回来，已计入。
        </Typography.Paragraph>
      </Card>

      <Card
        data-doc="call-log-card"
        title="AI 调用日志（最近 100 条）"
        extra={
          <Button danger size="small" icon={<DeleteOutlined />} loading={clearCall.loading} onClick={onClear}>
            清空
          </Button>
        }
      >
        <Typography.Paragraph type="secondary" style={{ fontSize: 13 }}>
          只记录<b>时间 / 环节 / 模型 / 耗时 / token / 成败 / 错误摘要</b>； 您的招标原文与标书正文<b>一个字都不会写进日志</b>（只记"发出去多少字"）。
        </Typography.Paragraph>
        <Table<LogRow>
          size="small"
          rowKey="id"
          dataSource={rows}
          pagination={{ pageSize: 10, size: "small", showSizeChanger: false }}
          scroll={{ x: 800 }}
          locale={{ emptyText: "暂无调用记录" }}
          columns={[
            { title: "时间", dataIndex: "at", render: (at: string) => <span style={{ fontFamily: "monospace" }}>{logTime(at)}</span> },
            { title: "环节", dataIndex: "scene", render: sceneLabel },
            { title: "方式", dataIndex: "kind", render: kindLabel },
            { title: "模型", dataIndex: "model", ellipsis: true },
            { title: "耗时", dataIndex: "durationMs", align: "right", render: durationText },
            { title: "token", dataIndex: "totalTokens", align: "right", render: (v: number) => (v ? compactTokens(v) : "—") },
            { title: "发送字数", dataIndex: "inputChars", align: "right", render: groupedThousands },
            {
              title: "结果",
              dataIndex: "ok",
              render: (ok: boolean, r) =>
                ok ? (
                  <Tag color="green">成功</Tag>
                ) : (
                  <Tooltip title={r.error}>
                    <Tag color="red">失败</Tag>
                    <span style={{ fontSize: 12 }}>{errorShort(r.error)}</span>
                  </Tooltip>
                ),
            },
          ]}
        />
      </Card>
    </Space>
  );
}
