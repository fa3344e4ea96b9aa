// Local storage upkeep: image assets, the keyword index and the model call log;
// and the newest operation-log entries.
import { App, Alert, Button, Card, Descriptions, Empty, Space, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useState } from "react";
import { systemApi } from "../../api";
import { llmApi } from "../../llm";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useMounted } from "../../useMounted";
import { byteSize, logTime } from "./localLogic";

interface AssetStats {
  total: number;
  totalBytes: number;
  orphan: number;
  orphanBytes: number;
  inlineDocs: number;
}

interface FtsHealth {
  ok: boolean;
  chunks: number;
  probeHit: boolean;
  message: string;
}

type Action = "compact" | "sweep" | "fts" | "prune";

export function MaintenanceSection() {
  const { message } = App.useApp();
  const mounted = useMounted();
  const load = useGuardedCall();
  const [running, setRunning] = useState<Action | null>(null);
  const [stats, setStats] = useState<AssetStats | null>(null);
  const [fts, setFts] = useState<FtsHealth | null>(null);

  const reload = useCallback(async () => {
    const s = await load.run(() => systemApi.assetStats() as Promise<unknown>);
    if (s && mounted.current) setStats(s as AssetStats);
    const h = await load.run(() => systemApi.ftsHealth() as Promise<unknown>);
    if (h && mounted.current) setFts(h as FtsHealth);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    reload();
  }, [reload]);

  const act = async (a: Action, prefix: string, call: () => Promise<unknown>, done: (r: unknown) => string, again: boolean) => {
    setRunning(a);
    try {
      const r = await call();
      message.success(done(r));
      if (again) await reload();
    } catch (e) {
      message.error(`${prefix}：${e instanceof Error ? e.message : String(e)}`);
    } finally {
      if (mounted.current) setRunning(null);
    }
  };

  const busy = running !== null;
  const unhealthy = fts !== null && !fts.ok;

  return (
    <Card
      size="small"
      title="本地存储维护"
      data-doc="maintenance-card"
      extra={
        <Button size="small" onClick={reload} loading={load.loading}>
          刷新
        </Button>
      }
    >
      {unhealthy && (
        <Alert
          type="error"
          showIcon
          style={{ marginBottom: 12 }}
          message="知识库关键词索引已失效"
          description={`${fts!.message}。检索仍能出结果，但排序权重没了、速度也慢 —— 点下方「重建索引」即可修复。`}
        />
      )}
      <Descriptions bordered size="small" column={2} style={{ marginBottom: 12 }}>
        <Descriptions.Item label="正文图片资产">{stats ? `${stats.total} 张 · ${byteSize(stats.totalBytes)}` : "—"}</Descriptions.Item>
        <Descriptions.Item label="未引用（可清理）">
          {stats ? (
            stats.orphan > 0 ? (
              <Tag color="orange" data-doc="orphan">{`${stats.orphan} 张 · ${byteSize(stats.orphanBytes)}`}</Tag>
            ) : (
              <Tag color="green" data-doc="orphan">无</Tag>
            )
          ) : (
            "—"
          )}
        </Descriptions.Item>
        <Descriptions.Item label="待压缩正文">
          {stats ? stats.inlineDocs > 0 ? <Tag color="orange">{`${stats.inlineDocs} 份`}</Tag> : <Tag color="green">无</Tag> : "—"}
        </Descriptions.Item>
        <Descriptions.Item label="关键词索引">
          {fts ? (
            fts.ok ? (
              <Tag color="green" data-doc="fts-state">{`正常 · ${fts.chunks} 条切片`}</Tag>
            ) : (
              <Tag color="red" data-doc="fts-state">需重建</Tag>
            )
          ) : (
            "—"
          )}
        </Descriptions.Item>
      </Descriptions>
      <Space wrap>
        <Tooltip title="把历史正文里内嵌的图片改成按内容去重的引用；同一张营业执照在四个分册里只存一份。幂等，重复点没有副作用。">
          <Button
            data-doc="asset-compact"
            loading={running === "compact"}
            disabled={(busy && running !== "compact") || !stats || stats.inlineDocs === 0}
            onClick={() =>
              act("compact", "压缩失败", () => systemApi.assetCompact(), (n) => (Number(n) > 0 ? `已压缩 ${n} 份正文里的内嵌图片` : "没有需要压缩的正文"), true)
            }
          >
            压缩历史正文图片
          </Button>
        </Tooltip>
        <Tooltip title="删除没有任何正文引用的图片（删图 / 删分册后留下的）。会先做一次压缩，保证账目准确。">
          <Button
            data-doc="asset-sweep"
            loading={running === "sweep"}
            disabled={(busy && running !== "sweep") || !stats || stats.orphan === 0}
            onClick={() =>
              act(
                "sweep",
                "清理失败",
                () => systemApi.assetSweep(),
                (r) => {
                  const s = r as { removed: number; freedBytes: number };
                  return s.removed > 0 ? `已清理 ${s.removed} 张未引用的图片，释放 ${byteSize(s.freedBytes)}` : "没有未引用的图片";
                },
                true,
              )
            }
          >
            清理未引用图片
          </Button>
        </Tooltip>
        <Tooltip title="按知识库现有切片整个重算关键词索引。索引损坏时检索会退化成慢速匹配且不报错，这是唯一的修复入口。">
          <Button
            data-doc="fts-rebuild"
            danger={unhealthy}
            type={unhealthy ? "primary" : "default"}
            loading={running === "fts"}
            disabled={busy && running !== "fts"}
            onClick={() => act("fts", "重建索引失败", () => systemApi.ftsRebuild(), (n) => `索引已重建（${n} 条切片）`, true)}
          >
            重建索引
          </Button>
        </Tooltip>
        <Tooltip title="删掉 90 天前、或超出 20 000 条上限的 AI 调用日志。近期用量汇总不受影响（与「清空日志」不同）。">
          <Button
            loading={running === "prune"}
            disabled={busy && running !== "prune"}
            onClick={() =>
              act("prune", "清理日志失败", () => llmApi.logPrune(null, null), (n) => (Number(n) > 0 ? `已清理 ${n} 条超期日志` : "没有超出保留期的日志"), false)
            }
          >
            清理超期调用日志
          </Button>
        </Tooltip>
      </Space>
    </Card>
  );
}

interface OpLogRow {
  id?: number;
  createdAt: string;
  action: string;
  target: string;
}

export function LogsSection() {
  const mounted = useMounted();
  const load = useGuardedCall();
  const [rows, setRows] = useState<OpLogRow[] | null>(null);
  const reload = useCallback(async () => {
    const r = await load.run(() => systemApi.opLogList(null, 30) as Promise<unknown>);
    if (r && mounted.current) setRows(r as OpLogRow[]);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    reload();
  }, [reload]);
  return (
    <Card
      size="small"
      title="操作日志"
      data-doc="oplog-card"
      extra={
        <Button size="small" onClick={reload} loading={load.loading}>
          刷新
        </Button>
      }
    >
      {rows && rows.length === 0 ? (
        <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无日志。解析招标文件、导出 Word 等动作会自动留痕。" />
      ) : (
        <div style={{ maxHeight: 520, overflowY: "auto" }}>
          {(rows ?? []).map((r, i) => (
            <div key={r.id ?? i} data-oplog style={{ display: "flex", gap: 8, alignItems: "center", padding: "3px 0" }}>
              <Typography.Text type="secondary" style={{ fontFamily: "monospace", fontSize: 12 }} data-doc="oplog-time">
                {logTime(r.createdAt)}
              </Typography.Text>
              <Tag color={r.action.startsWith("word") ? "blue" : "green"}>{r.action}</Tag>
              <span style={{ minWidth: 0, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}>{r.target}</span>
            </div>
          ))}
        </div>
      )}
    </Card>
  );
}
