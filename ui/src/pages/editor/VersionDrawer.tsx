import { App, Button, Drawer, Input, List, Modal, Segmented, Space, Spin, Tag, Tooltip, Typography, Alert } from "antd";
import { useCallback, useEffect, useState } from "react";
import { bidApi } from "../../api";
import { docTypeLabel } from "../../shared/precheck";
import { ReadOnlyBody } from "./ReadOnlyBody";

export interface SnapshotRow {
  id: number;
  version: number;
  reason: string;
  createdAt: string;
  bytes: number;
  label: string;
  pinned: number;
}

interface ChapterDiff {
  title: string;
  status: "same" | "changed" | "removed" | "added";
  beforeChars: number;
  afterChars: number;
}

const REASONS: Record<string, string> = {
  manual: "手动保存", auto: "自动保存", gen: "AI 生成", restore: "恢复旧版", cleanup: "清理旧章", reorder: "按大纲重排",
};
const REASON_COLOR: Record<string, string | undefined> = { restore: "purple", gen: "blue" };
const STATUS: Record<string, { label: string; color?: string }> = {
  same: { label: "相同" }, changed: { label: "改过", color: "orange" }, removed: { label: "只在旧版", color: "red" }, added: { label: "只在当前", color: "blue" },
};

const msg = (e: unknown) => (e instanceof Error ? e.message : String(e));

export interface DocRef {
  id: number;
  version: number;
  docType: string;
}

export interface VersionDrawerProps {
  open: boolean;
  rows: SnapshotRow[];
  doc: DocRef | null;
  onClose: () => void;
  setRows: (rows: SnapshotRow[]) => void;
  /** Saves a dirty body first; the re-read document, or null when the operation must stop. */
  saveThenReread: () => Promise<DocRef | null>;
  /** Puts a stored version into the editor (body, version, clean state). */
  applyDocument: (d: { content: string; version: number }) => void;
}

export function VersionDrawer({ open, rows, doc, onClose, setRows, saveThenReread, applyDocument }: VersionDrawerProps) {
  const { message, modal } = App.useApp();
  const [preview, setPreview] = useState<{ row: SnapshotRow; html: string } | null>(null);
  const [mode, setMode] = useState<"full" | "chapters">("full");
  const [chapters, setChapters] = useState<ChapterDiff[] | null>(null);
  const [chapErr, setChapErr] = useState<string | null>(null);
  const [chapLoading, setChapLoading] = useState(false);
  const [restoring, setRestoring] = useState<string | null>(null);
  const [name, setName] = useState<string | null>(null);

  useEffect(() => {
    if (!open) {
      setPreview(null);
      setName(null);
    }
  }, [open]);

  const reloadList = useCallback(async () => {
    if (!doc) return;
    try {
      setRows((await bidApi.snapshotList(doc.id)) as SnapshotRow[]);
    } catch (e) {
      message.error(`刷新版本历史失败：${msg(e)}`);
    }
  }, [doc, setRows, message]);

  const loadChapters = useCallback(
    async (row: SnapshotRow) => {
      if (!doc) return;
      setChapLoading(true);
      setChapErr(null);
      try {
        setChapters((await bidApi.snapshotChapters(doc.id, row.id)) as ChapterDiff[]);
      } catch (e) {
        setChapters(null);
        setChapErr(`读取失败：${msg(e)}`);
      } finally {
        setChapLoading(false);
      }
    },
    [doc],
  );

  const openPreview = async (row: SnapshotRow) => {
    try {
      const html = (await bidApi.snapshotContent(row.id)) as string;
      setPreview({ row, html });
      setMode("full");
      setChapters(null);
    } catch (e) {
      message.error(`读取该版本失败：${msg(e)}`);
    }
  };

  const restoreWhole = (row: SnapshotRow) => {
    if (!doc) return;
    modal.confirm({
      title: `恢复到第 ${row.version} 版？`,
      content: (
        <span>
          当前正文会被替换为该版本，但<b>不会丢历史</b>：恢复本身会生成一个新版本，之后仍可再退回。本页未保存的改动会被覆盖。
        </span>
      ),
      okText: "恢复",
      cancelText: "取消",
      onOk: async () => {
        let v: number;
        try {
          v = (await bidApi.snapshotRestore(doc.id, row.id)) as number;
        } catch (e) {
          message.error(`恢复失败：${msg(e)}`);
          return;
        }
        try {
          const d = (await bidApi.get(doc.id)) as { content: string; version: number };
          applyDocument(d);
          setPreview(null);
          onClose();
          message.success(`已恢复到第 ${row.version} 版的内容（当前为第 ${d.version ?? v} 版）`);
        } catch (e) {
          message.error(`刷新失败：${msg(e)}`);
        }
      },
    });
  };

  const restoreChapter = async (row: SnapshotRow, title: string) => {
    setRestoring(title);
    try {
      const cur = await saveThenReread();
      if (!cur) return;
      let v: number;
      try {
        v = (await bidApi.snapshotRestoreChapter(cur.id, row.id, title, cur.version)) as number;
      } catch (e) {
        message.error(`恢复本章失败：${msg(e)}`);
        return;
      }
      try {
        const d = (await bidApi.get(cur.id)) as { content: string; version: number };
        applyDocument(d);
        v = d.version ?? v;
      } catch (e) {
        message.error(`刷新失败：${msg(e)}`);
        return;
      }
      await reloadList();
      message.success(`已把「${title}」恢复成第 ${row.version} 版的内容（当前为第 ${v} 版）`);
    } finally {
      setRestoring(null);
      await loadChapters(row);
    }
  };

  const pin = async () => {
    const label = (name ?? "").trim();
    if (!label) return;
    const cur = await saveThenReread();
    if (!cur) return;
    let kept: unknown;
    try {
      kept = await bidApi.snapshotPin(cur.id, label);
    } catch (e) {
      message.error(`存命名版本失败：${msg(e)}`);
      return;
    }
    setName(null);
    if (kept === null || kept === undefined) {
      message.info("正文还是空的，没有可存的内容");
      return;
    }
    await reloadList();
    const version = typeof kept === "number" ? kept : (kept as { version?: number }).version ?? cur.version;
    message.success(`已把第 ${version} 版存为「${label}」，会一直保留`);
  };

  const unpin = async (row: SnapshotRow) => {
    try {
      await bidApi.snapshotUnpin(row.id);
    } catch (e) {
      message.error(`取消命名失败：${msg(e)}`);
      return;
    }
    await reloadList();
  };

  const differing = chapters ? chapters.filter((c) => c.status !== "same").length : 0;

  return (
    <Drawer
      title={doc ? `版本历史 · ${docTypeLabel(doc.docType)} · 当前 v${doc.version}` : "版本历史"}
      width={preview ? 900 : 420}
      open={open}
      onClose={onClose}
      destroyOnHidden
    >
      <div style={{ display: "flex", gap: 16 }}>
        <div style={{ width: 372, flex: "none" }} data-testid="version-list">
          <Alert
            type="info"
            showIcon
            message="每次保存都会记一版"
            description="最近 30 版全部保留，更早的每天保留最后一版；起了名字的版本一直保留。长篇生成、重新生成已写好的章之前会自动存一版。恢复不会丢历史，恢复本身也会生成一个新版本。"
          />
          <Button style={{ margin: "12px 0" }} onClick={() => setName("")} disabled={!doc}>
            把当前内容存为命名版本
          </Button>
          <List
            locale={{ emptyText: "还没有历史版本 —— 保存一次后这里就会出现" }}
            dataSource={rows}
            rowKey="id"
            renderItem={(row) => {
              const current = !!doc && row.version === doc.version;
              return (
                <List.Item
                  className="version-row"
                  style={{ background: preview?.row.id === row.id ? "#e6f4ff" : undefined, paddingLeft: 6 }}
                  actions={[
                    <a key="p" onClick={() => openPreview(row)}>预览</a>,
                    <Button key="r" type="link" size="small" disabled={current} onClick={() => restoreWhole(row)}>恢复</Button>,
                    ...(row.pinned ? [<a key="u" onClick={() => unpin(row)}>取消命名</a>] : []),
                  ]}
                >
                  <List.Item.Meta
                    title={
                      <Space size={4} wrap>
                        <span>v{row.version}</span>
                        <Tag color={REASON_COLOR[row.reason]}>{REASONS[row.reason] ?? row.reason}</Tag>
                        {current && <Tag color="green">当前</Tag>}
                        {row.pinned !== 0 && row.label && (
                          <Tooltip title={row.pinned === 1 ? "命名版本，一直保留" : "AI 大改前自动存的"}>
                            <Tag color={row.pinned === 1 ? "gold" : "cyan"}>{row.label}</Tag>
                          </Tooltip>
                        )}
                      </Space>
                    }
                    description={`${new Date(row.createdAt).toLocaleString("zh-CN")} · ${(row.bytes / 1024).toFixed(1)} KB`}
                  />
                </List.Item>
              );
            }}
          />
        </div>
        {preview && (
          <div style={{ flex: 1, minWidth: 0 }}>
            <Space style={{ marginBottom: 12 }}>
              <Segmented
                value={mode}
                onChange={(v) => {
                  setMode(v as "full" | "chapters");
                  if (v === "chapters") loadChapters(preview.row);
                }}
                options={[
                  { value: "full", label: `全文 · v${preview.row.version}` },
                  { value: "chapters", label: "按章对比" },
                ]}
              />
              <Button type="primary" onClick={() => restoreWhole(preview.row)}>恢复到此版</Button>
            </Space>
            {mode === "full" ? (
              <ReadOnlyBody html={preview.html} />
            ) : chapLoading ? (
              <Spin />
            ) : chapErr ? (
              <Typography.Text type="danger">{chapErr}</Typography.Text>
            ) : !chapters || chapters.length === 0 ? (
              <Typography.Text type="secondary">这一版没有内容</Typography.Text>
            ) : (
              <div data-testid="chapter-diff">
                <Typography.Paragraph>
                  {differing === 0
                    ? `v${preview.row.version} 与当前正文逐章一致。`
                    : `与当前正文相比有 ${differing} 章不同。「恢复本章」只换这一章，其它章一个字不动；恢复前会自动存一版，恢复错了还能退回。`}
                </Typography.Paragraph>
                {chapters.map((c, i) => (
                  <div key={i} className="chapter-row" style={{ display: "flex", gap: 8, alignItems: "center", padding: "4px 0" }}>
                    <Tag color={STATUS[c.status]?.color}>{STATUS[c.status]?.label ?? c.status}</Tag>
                    <Typography.Text ellipsis={{ tooltip: c.title }} style={{ flex: 1 }}>{c.title}</Typography.Text>
                    {c.status === "changed" && <span>{`${c.beforeChars} → ${c.afterChars} 字`}</span>}
                    {(c.status === "changed" || c.status === "removed") && (
                      <Button size="small" loading={restoring === c.title} disabled={restoring !== null} onClick={() => restoreChapter(preview.row, c.title)}>
                        恢复本章
                      </Button>
                    )}
                  </div>
                ))}
              </div>
            )}
          </div>
        )}
      </div>
      <Modal
        title="存为命名版本"
        open={name !== null}
        onCancel={() => setName(null)}
        okText="存"
        cancelText="取消"
        okButtonProps={{ disabled: !(name ?? "").trim() }}
        onOk={pin}
      >
        <Typography.Paragraph>给当前内容起个名字，这一版会一直保留（未保存的改动会先保存）。</Typography.Paragraph>
        <Input maxLength={40} placeholder="如：投标定稿、给老板看的版" value={name ?? ""} onChange={(e) => setName(e.target.value)} onPressEnter={pin} />
      </Modal>
    </Drawer>
  );
}
