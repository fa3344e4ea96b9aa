// The dialog "长篇生成（按目标页数）": page budget, detailed outline, the job's run panel and the
// writing inputs. The job runs in the back end; this only reads and steers it.
import { DeleteOutlined, LockOutlined, PlusOutlined } from "@ant-design/icons";
import { Alert, App, Button, Checkbox, Collapse, InputNumber, Modal, Progress, Select, Space, Tag, Tooltip, Typography, Input } from "antd";
import { useCallback, useEffect, useRef, useState } from "react";
import { bidApi, refusalText, type LongAssembleAnswer, type LongGenStatus } from "../../../api";
import { CommitPanel, FactsPanel, PracticePanel, SkillPanel, TeamPanel } from "./InputPanels";
import {
  addChapter, addChild, clampInput, DEFAULT_CHARS, DEFAULT_PAGES, flatten, leafCount, LEVEL_NAMES, limitNotice, oneDecimal, pageLimitRefusal,
  percentOf, progressLine, readTree, removeNode, replaceRefusal, setPages, setTitle, startButton, suggestedPages, unpin, type OutlineNode,
} from "./model";
import type { LongFollower } from "./useLongStatus";

interface TechReq {
  pageLimit: number | null;
  limitQuote: string;
  gdStandard: boolean;
}
interface Props {
  open: boolean;
  onClose: () => void;
  projectId: number;
  docType: string;
  follower: LongFollower;
  /** Saves the body when dirty; throws when that fails. */
  beforeStart: () => Promise<void>;
  keepChapters: boolean;
}

const LEVEL_COLORS = ["blue", "geekblue", undefined] as const;

export function LongGenDialog({ open, onClose, projectId, docType, follower, beforeStart, keepChapters: keepInit }: Props) {
  const { message, modal } = App.useApp();
  const { status, refresh, take } = follower;
  const [target, setTarget] = useState<number | null>(DEFAULT_PAGES);
  const [cpp, setCpp] = useState<number | null>(DEFAULT_CHARS);
  const [keep, setKeep] = useState(keepInit);
  const [conc, setConc] = useState(3);
  const [tree, setTree] = useState<OutlineNode[]>([]);
  const [treeDirty, setTreeDirty] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const [warnings, setWarnings] = useState<string[]>([]);
  const [req, setReq] = useState<TechReq | null>(null);
  const [ignore, setIgnore] = useState(false);
  const [limitAsk, setLimitAsk] = useState<string | null>(null);
  const running = status?.running === true;
  const plan = status?.plan ?? null;
  const pages = clampInput(target, DEFAULT_PAGES, 10, 2000);
  const chars = clampInput(cpp, DEFAULT_CHARS, 200, 3000);
  const limit = req?.pageLimit ?? null;

  useEffect(() => setKeep(keepInit), [keepInit]);

  // On opening: the status and the tender's technical requirements.
  useEffect(() => {
    if (!open) return;
    let live = true;
    (async () => {
      const s = await refresh();
      let r: TechReq | null = null;
      try {
        r = (await bidApi.techReq(projectId)) as TechReq;
      } catch {
        r = null;
      }
      if (!live) return;
      setReq(r);
      if (r?.pageLimit != null && !(s ?? status)?.plan) setTarget((t) => Math.min(clampInput(t, DEFAULT_PAGES, 10, 2000), suggestedPages(r!.pageLimit as number)));
    })();
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, projectId, docType]);

  // A new plan replaces the tree unless it holds unsaved edits.
  const updatedAt = plan ? String(plan.updatedAt ?? "") : "";
  const dirtyRef = useRef(treeDirty);
  dirtyRef.current = treeDirty;
  useEffect(() => {
    if (!plan || dirtyRef.current) return;
    setTree(readTree(plan.chapters));
    if (typeof plan.totalPages === "number") setTarget(plan.totalPages);
    if (typeof plan.charsPerPage === "number") setCpp(plan.charsPerPage);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [updatedAt, plan === null]);

  const edit = (t: OutlineNode[]) => {
    setTree(t);
    setTreeDirty(true);
  };

  /** Every action: a label while it runs and one rule for refusals. */
  const act = useCallback(
    async (label: string, f: () => Promise<void>) => {
      setBusy(label);
      try {
        await f();
      } catch (e) {
        const text = refusalText(e);
        const lim = pageLimitRefusal(text);
        if (lim !== null && limit !== null) setLimitAsk(lim);
        else message.error(`${label}失败：${text}`);
      } finally {
        setBusy(null);
      }
    },
    [limit, message],
  );

  /**
   * Runs `call` without leave to replace; when the back end names chapters of the body the run would
   * replace, asks the writer and runs it again with leave. Null when the writer declines.
   */
  const withConsent = async <T,>(call: (replace: boolean) => Promise<T>, okText: string, note: string): Promise<T | null> => {
    try {
      return await call(false);
    } catch (e) {
      const named = replaceRefusal(refusalText(e));
      if (named === null) throw e;
      const go = await new Promise<boolean>((resolve) =>
        modal.confirm({
          title: "正文里已有这几章，要替换吗？",
          content: (
            <div data-testid="replace-ask">
              <div>{named}</div>
              {note && <div style={{ marginTop: 6, color: "#888" }}>{note}</div>}
            </div>
          ),
          okText,
          cancelText: "先不替换",
          onOk: () => resolve(true),
          onCancel: () => resolve(false),
        }),
      );
      return go ? await call(true) : null;
    }
  };

  const draft = (chapterOnly: number | null) =>
    act(chapterOnly === null ? "生成细纲" : "重排本章细纲", async () => {
      setWarnings([]);
      const got = (await bidApi.longDraft(projectId, docType, {
        totalPages: pages,
        charsPerPage: chars,
        keepChapters: keep,
        chapterOnly,
        ignorePageLimit: ignore,
        onProgress: (m) => {
          const text = m && typeof m === "object" && typeof (m as { message?: unknown }).message === "string" ? (m as { message: string }).message : "";
          setBusy(text || "生成细纲");
        },
      }).catch(async (e: unknown) => {
        // A failed draft may have put the plan back or kept its chapters: show what is stored.
        await refresh();
        throw e;
      })) as { plan: Record<string, unknown>; warnings: string[] };
      const t = readTree(got.plan?.chapters);
      setTree(t);
      setTreeDirty(false);
      setWarnings(Array.isArray(got.warnings) ? got.warnings : []);
      await refresh();
      message.success(chapterOnly === null ? `细纲已生成：${t.length} 章、${leafCount(t)} 个小节` : "本章细纲已重排");
    });

  const askDraft = () => {
    if (!plan) return void draft(null);
    modal.confirm({
      title: "重新生成整份细纲？",
      content: "现有细纲会被替换；标题与页数没变的小节会保留已写好的正文，其余小节回到待生成。",
      okText: "重新生成",
      cancelText: "取消",
      onOk: () => void draft(null),
    });
  };

  const saveTree = async () => {
    const s = (await bidApi.longSave(projectId, docType, pages, chars, tree, ignore)) as LongGenStatus;
    take(s);
    setTreeDirty(false);
    return s;
  };
  const save = () =>
    act("保存细纲", async () => {
      await saveTree();
      message.success("细纲已保存，页数已按权重重新分配");
    });
  const start = () =>
    act("开始生成", async () => {
      if (treeDirty) await saveTree();
      await beforeStart();
      const s = await withConsent(
        (replace) => bidApi.longStart(projectId, docType, conc, replace) as Promise<LongGenStatus>,
        "替换并开始生成",
        "开始前会自动存一版，替换掉的内容可在「版本历史」找回。",
      );
      if (!s) return;
      take(s);
      message.success("已在后台开始生成，可关闭此窗口继续做别的；写完的章会自动拼进正文");
    });
  const stop = () =>
    act("停止", async () => {
      await bidApi.longCancel(projectId, docType);
      message.info("正在停止：写到一半的小节会回到待生成，已写好的保留");
      await refresh();
    });
  const retry = () =>
    act("重试失败", async () => {
      const n = (await bidApi.longRetryFailed(projectId, docType)) as number;
      await refresh();
      message.success(`${n} 个小节已回到待生成，点「继续生成」重跑`);
    });
  const assemble = () =>
    act("拼入正文", async () => {
      const a = await withConsent(
        (replace) => bidApi.longAssemble(projectId, docType, true, replace) as Promise<LongAssembleAnswer>,
        "替换并拼入",
        "",
      );
      if (!a) return;
      await refresh();
      message.success(`已把 ${a.chapters} 章拼进正文（没写完的小节标为「本节待生成」）`);
      if (a.pageBudgetNote) message.warning(a.pageBudgetNote);
    });
  const resetChapter = (idx: number, title: string) =>
    modal.confirm({
      title: `重写「${title}」？`,
      content: "这一章所有小节回到待生成，之后点「继续生成」重写；正文里旧的这一章在新内容写完后被替换。",
      okText: "重写本章",
      cancelText: "取消",
      onOk: () =>
        act("重写本章", async () => {
          await bidApi.longResetChapter(projectId, docType, idx);
          await refresh();
        }),
    });

  const notice = limitNotice(pages, limit, ignore);
  const suggested = limit !== null ? suggestedPages(limit) : null;
  const rows = flatten(tree);
  const failedUnits = status?.units.filter((u) => u.status === "failed") ?? [];
  const sb = status ? startButton(status, treeDirty) : null;
  const planPages = plan && typeof plan.totalPages === "number" ? plan.totalPages : pages;

  return (
    <Modal title="长篇生成（按目标页数）" open={open} onCancel={onClose} footer={null} width={980} destroyOnHidden={false} data-testid="long-dialog">
      <Space wrap style={{ marginBottom: 8 }}>
        <span>目标页数</span>
        <InputNumber aria-label="目标页数" min={10} max={2000} value={target} disabled={running} onChange={(v) => setTarget(v)} />
        <Tooltip title="A4、小四、1.5 倍行距的纯文字页约 1100 字，算上标题、表格、段间距按 800 估。按导出后的实际页数调。">
          <span style={{ borderBottom: "1px dotted #999" }}>每页字数</span>
        </Tooltip>
        <InputNumber aria-label="每页字数" min={200} max={3000} step={50} value={cpp} disabled={running} onChange={(v) => setCpp(v)} />
        <Checkbox checked={keep} disabled={running} onChange={(e) => setKeep(e.target.checked)}>沿用当前大纲的章</Checkbox>
        <Button type={plan ? "default" : "primary"} disabled={running || busy !== null} onClick={askDraft}>{plan ? "重新生成细纲" : "AI 生成细纲"}</Button>
        {busy && <Typography.Text type="secondary" data-testid="long-busy">{`${busy}…`}</Typography.Text>}
      </Space>
      {notice && req && (
        <Alert
          type={notice.kind === "over" ? "error" : "warning"}
          showIcon
          style={{ marginBottom: 8 }}
          data-testid="limit-notice"
          message={notice.text}
          description={req.limitQuote ? `原文：「…${req.limitQuote}」` : undefined}
        />
      )}
      {req?.gdStandard && (
        <Alert
          type="info"
          showIcon
          style={{ marginBottom: 8 }}
          message="招标文件用的是广东房建市政施工标准技术评分表（9 项、100 分）"
          description="生成细纲时直接用 9 个评分项原话做章名、按分值分配篇幅；每一章都对照该项「优」档的评审标准来写。"
        />
      )}
      <SkillPanel projectId={projectId} disabled={running} />
      <FactsPanel projectId={projectId} disabled={running} />
      <TeamPanel projectId={projectId} disabled={running} />
      <CommitPanel projectId={projectId} disabled={running} />
      <PracticePanel projectId={projectId} chapters={tree.map((c) => c.title)} disabled={running} />
      {warnings.length > 0 && (
        <Alert type="warning" style={{ marginBottom: 8 }} message="部分章节细纲没排出来" description={<ul style={{ margin: 0, paddingLeft: 18 }}>{warnings.map((w, i) => <li key={i}>{w}</li>)}</ul>} />
      )}
      {tree.length === 0 && !plan && !running && (
        <Typography.Paragraph type="secondary">
          先设目标页数，再点「AI 生成细纲」：按招标文件的技术部分目录与评分办法排章，每章再细分到三级小节，
          <br />
          页数按权重分到每个小节。细纲生成后可以改标题、增删小节、给某一节钉死页数。
        </Typography.Paragraph>
      )}
      {tree.length > 0 && (
        <div style={{ marginBottom: 8 }}>
          <Space wrap style={{ marginBottom: 6 }}>
            <span data-testid="tree-summary">{`细纲：${tree.length} 章 · ${leafCount(tree)} 个小节 · 目标约 ${oneDecimal((pages * chars) / 10000)} 万字`}</span>
            {treeDirty && <Tag color="orange">有未保存的改动</Tag>}
            <Button size="small" disabled={running} onClick={() => edit(addChapter(tree))}>加一章</Button>
            <Button size="small" disabled={running || !treeDirty || busy !== null} onClick={save}>保存细纲并重新分配页数</Button>
          </Space>
          <div style={{ maxHeight: "38vh", overflow: "auto", border: "1px solid #f0f0f0", padding: 6 }} data-testid="long-tree">
            {rows.map(({ node, path }) => {
              const level = path.length - 1;
              const ch = level === 0 ? status?.chapters.find((c) => c.chapterIdx === path[0]) : undefined;
              return (
                <div key={path.join(".")} style={{ paddingLeft: level * 20, display: "flex", alignItems: "center", gap: 6, marginBottom: 2 }}>
                  <Tag color={LEVEL_COLORS[level]}>{LEVEL_NAMES[level]}</Tag>
                  <Input
                    size="small"
                    value={node.title}
                    disabled={running}
                    style={{ flex: 1, fontWeight: level === 0 ? 600 : 400 }}
                    onChange={(e) => edit(setTitle(tree, path, e.target.value))}
                  />
                  <Tooltip title={node.locked ? "已钉死页数（再分配时不变），点锁解除" : "改页数会钉死这一节，其余节分剩下的页数"}>
                    <InputNumber size="small" min={0} step={0.5} value={node.pages} suffix="页" disabled={running} style={{ width: 100 }} onChange={(v) => v !== null && edit(setPages(tree, path, v))} />
                  </Tooltip>
                  <Button
                    size="small"
                    type="text"
                    title="解除钉死"
                    icon={<LockOutlined style={{ color: node.locked ? "#faad14" : undefined }} />}
                    disabled={running || !node.locked}
                    onClick={() => edit(unpin(tree, path))}
                  />
                  {level < 2 && (
                    <Button size="small" type="text" title={level === 0 ? "加二级标题" : "加三级标题"} icon={<PlusOutlined />} disabled={running} onClick={() => edit(addChild(tree, path))} />
                  )}
                  <Button size="small" type="text" title="删除" icon={<DeleteOutlined />} disabled={running} onClick={() => edit(removeNode(tree, path))} />
                  {ch && ch.total > 0 && <Typography.Text type="secondary">{`${ch.done}/${ch.total}`}</Typography.Text>}
                </div>
              );
            })}
          </div>
        </div>
      )}
      {plan && status && sb && (
        <div data-testid="run-panel">
          <Space wrap style={{ marginBottom: 6 }}>
            <span>并发</span>
            <Select size="small" value={conc} onChange={setConc} disabled={running} options={[1, 2, 3, 4, 6].map((n) => ({ value: n, label: `${n} 路` }))} style={{ width: 80 }} />
            {running ? (
              <Button danger disabled={busy !== null} onClick={stop}>停止</Button>
            ) : (
              <Button type="primary" disabled={sb.disabled || busy !== null} onClick={start}>{sb.label}</Button>
            )}
            <Button disabled={running || failedUnits.length === 0 || busy !== null} onClick={retry}>{`重试失败的（${failedUnits.length}）`}</Button>
            <Tooltip title="后台每写完一章会自动拼进正文；这里把没写完的章也先拼进去看效果">
              <Button disabled={running || status.done === 0 || busy !== null} onClick={assemble}>先把已写的拼进正文</Button>
            </Tooltip>
          </Space>
          <Progress percent={percentOf(status.done, status.total)} status={failedUnits.length > 0 ? "exception" : running ? "active" : "normal"} />
          <div data-testid="run-line">{progressLine(status, planPages)}</div>
          {status.lastError && <Alert type="error" message={status.lastError} style={{ margin: "6px 0" }} />}
          {status.pageBudgetNote && <Alert type="warning" message={status.pageBudgetNote} style={{ margin: "6px 0" }} />}
          <div style={{ maxHeight: "26vh", overflow: "auto", marginTop: 6 }}>
            {status.chapters.map((c) => (
              <div key={c.chapterIdx} style={{ display: "flex", alignItems: "center", gap: 8 }}>
                <span style={{ flex: 1 }}>{c.title}</span>
                <Progress size="small" style={{ width: 120, margin: 0 }} percent={percentOf(c.done, c.total)} status={c.failed > 0 ? "exception" : "normal"} showInfo={false} />
                <span>{`${c.done}/${c.total} 节 · ${Math.round(c.pages ?? 0)} 页`}</span>
                <Button type="link" size="small" disabled={running} onClick={() => resetChapter(c.chapterIdx, c.title)}>重写</Button>
                <Button type="link" size="small" disabled={running || busy !== null} onClick={() => draft(c.chapterIdx)}>重排细纲</Button>
              </div>
            ))}
          </div>
          {failedUnits.length > 0 && (
            <Collapse
              size="small"
              items={[
                {
                  key: "f",
                  label: `失败的小节（${failedUnits.length}）`,
                  children: failedUnits.map((u) => (
                    <div key={`${u.chapterIdx}-${u.unitIdx}`} style={{ color: "#cf1322" }}>{`${u.label}：${u.error}`}</div>
                  )),
                },
              ]}
            />
          )}
        </div>
      )}
      <Modal
        title="目标页数超过了招标文件的页数上限"
        open={limitAsk !== null}
        onCancel={() => setLimitAsk(null)}
        footer={[
          <Button key="s" type="primary" onClick={() => { if (suggested !== null) setTarget(suggested); setLimitAsk(null); }}>{`改成 ${suggested ?? ""} 页`}</Button>,
          <Button
            key="i"
            onClick={() => {
              setIgnore(true);
              setLimitAsk(null);
              message.info("已按你的核对结果忽略页数上限，请再点一次");
            }}
          >
            已核对原文，没有这条限制
          </Button>,
        ]}
      >
        {limitAsk}
      </Modal>
    </Modal>
  );
}
