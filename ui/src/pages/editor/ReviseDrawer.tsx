// "对话改稿": the writer says what to change, the model plans which sections, each section is
// rewritten (two requests at a time) and written back only when the writer accepts it.
import type { Editor } from "@tiptap/core";
import { Alert, App, Button, Checkbox, Drawer, Input, Space, Tag, Typography } from "antd";
import { useEffect, useRef, useState } from "react";
import { bidApi, refusalText } from "../../api";
import { replaceWithLines } from "./docOps";
import { DiffView } from "./DiffView";
import { monthDayTime, splitAiLines } from "./model";
import {
  candidatesOf, findUnit, reviseSections, runQueue, sentenceDiff, snippetOf, STOPPED_TEXT, unitInstruction,
  type Candidate, type ReviseSection, type RevisePlan, type UnitStatus,
} from "./revise";

interface ChatLine {
  role: "user" | "assistant";
  text: string;
  error?: boolean;
}
interface JobUnit {
  text: string;
  status: UnitStatus;
  output: string;
  error: string;
}
interface Job {
  idx: number;
  title: string;
  chapter: string;
  how: string;
  units: JobUnit[];
}

const STATUS: Record<UnitStatus, { label: string; color?: string }> = {
  wait: { label: "排队中" }, run: { label: "改写中", color: "processing" }, done: { label: "待确认", color: "gold" }, fail: { label: "失败", color: "red" },
  accepted: { label: "已采纳", color: "green" }, rejected: { label: "已放弃" }, stale: { label: "原文已变，没写回", color: "orange" },
};
const CHIPS = ["整体太空泛，像套模板，多结合本项目的地点和工程内容写", "施工方法写具体：工艺流程、关键参数、质量控制点", "对照评分点查漏，补上没覆盖的内容", "工期改为 天，相关进度安排一起调整"];
const GEN_BUSY = "正在生成正文，等生成完再改稿";

interface Props {
  open: boolean;
  onClose: () => void;
  editor: Editor | null;
  projectId: number | null;
  docId: number | null;
  genRunning: boolean;
  /** Saves a dirty body and reads the document again; null when that failed. */
  saveThenReread: () => Promise<{ id: number } | null>;
}

export function ReviseDrawer({ open, onClose, editor, projectId, docId, genRunning, saveThenReread }: Props) {
  const { message } = App.useApp();
  const [chat, setChat] = useState<ChatLine[]>([]);
  const [history, setHistory] = useState<Array<{ role: string; content: string }>>([]);
  const [input, setInput] = useState("");
  const [planning, setPlanning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [plan, setPlan] = useState<RevisePlan | null>(null);
  const [sections, setSections] = useState<ReviseSection[]>([]);
  const [cands, setCands] = useState<Candidate[]>([]);
  const [checked, setChecked] = useState<Set<number>>(new Set());
  const [jobs, setJobs] = useState<Job[]>([]);
  const [running, setRunning] = useState(false);
  const stopRef = useRef(false);
  const pinned = useRef(false);
  const lastUser = useRef("");
  const jobsRef = useRef<Job[]>([]);
  jobsRef.current = jobs;

  // Another document: everything starts over and the workers stop taking units.
  useEffect(() => {
    stopRef.current = true;
    setChat([]);
    setHistory([]);
    setPlan(null);
    setCands([]);
    setJobs([]);
    setError(null);
  }, [docId]);

  const patchUnit = (j: number, u: number, p: Partial<JobUnit>) =>
    setJobs((js) => js.map((job, a) => (a !== j ? job : { ...job, units: job.units.map((x, b) => (b === u ? { ...x, ...p } : x)) })));

  const sendPlan = async (raw: string) => {
    const text = raw.trim();
    if (!text || planning || !editor || projectId === null) return;
    if (genRunning) return setError(GEN_BUSY);
    const secs = reviseSections(editor.state.doc);
    if (secs.length === 0) return setError("正文里还没有可改的文字段落");
    setError(null);
    setInput("");
    lastUser.current = text;
    setChat((c) => [...c, { role: "user", text }]);
    setPlanning(true);
    try {
      const briefs = secs.map((s) => ({ idx: s.idx, title: s.title, chapter: s.chapter, snippet: snippetOf(s.text) }));
      const p = (await bidApi.revisePlan(projectId, text, history, briefs)) as RevisePlan;
      const c = candidatesOf(p, secs);
      setSections(secs);
      setPlan(p);
      setCands(c);
      setChecked(new Set(c.map((x) => x.idx)));
      setJobs([]);
      setChat((ch) => [...ch, { role: "assistant", text: p.reply + (c.length > 0 ? `\n（列出 ${c.length} 节，可在下面勾选）` : "") }]);
      setHistory((h) => [...h, { role: "user", content: text }, { role: "assistant", content: p.reply + (p.goal ? `\n（当前要求：${p.goal}）` : "") }]);
    } catch (e) {
      setChat((ch) => [...ch, { role: "assistant", text: `没能规划：${refusalText(e)}`, error: true }]);
    } finally {
      setPlanning(false);
    }
  };

  const run = async () => {
    if (!editor || projectId === null || !plan) return;
    if (genRunning) return setError(GEN_BUSY);
    const now = reviseSections(editor.state.doc);
    const picked = cands.filter((c) => checked.has(c.idx));
    const list: Job[] = [];
    for (const c of picked) {
      const was = sections[c.idx];
      const hit = now.find((s) => s.title === was?.title && s.text === was?.text) ?? now.find((s) => s.title === was?.title);
      if (!hit) continue;
      list.push({ idx: c.idx, title: hit.title, chapter: hit.chapter, how: c.how, units: hit.units.map((u) => ({ text: u.text, status: "wait", output: "", error: "" })) });
    }
    if (list.length === 0) return setError("勾选的小节在正文里找不到了（可能刚改过标题），请重新说一次要求");
    setError(null);
    setJobs(list);
    pinned.current = false;
    stopRef.current = false;
    setRunning(true);
    const goal = plan.goal.trim() ? plan.goal : lastUser.current;
    const pairs = list.flatMap((job, j) => job.units.map((_, u) => [j, u] as const));
    const left = await runQueue(
      pairs.length,
      async (k) => {
        const [j, u] = pairs[k];
        patchUnit(j, u, { status: "run" });
        try {
          const out = (await bidApi.aiInstruct(list[j].units[u].text, unitInstruction(goal, list[j].how), projectId, list[j].chapter)) as string;
          if (splitAiLines(out ?? "").length === 0) patchUnit(j, u, { status: "fail", error: "AI 没有返回内容" });
          else patchUnit(j, u, { status: "done", output: out });
        } catch (e) {
          patchUnit(j, u, { status: "fail", error: refusalText(e) });
        }
      },
      () => stopRef.current,
    );
    for (const k of left) patchUnit(pairs[k][0], pairs[k][1], { status: "fail", error: STOPPED_TEXT });
    setRunning(false);
  };

  /** Keeps the body as a named version before the first write-back of a run. */
  const pinOnce = async (): Promise<boolean> => {
    if (pinned.current) return true;
    const cur = await saveThenReread();
    if (!cur) return false;
    const name = `对话改稿前 ${monthDayTime(new Date())}`;
    try {
      const kept = await bidApi.snapshotPin(cur.id, name);
      if (kept !== null && kept !== undefined) message.success(`改稿前的内容已存为「${name}」，可在「版本历史」里找回`);
    } catch (e) {
      message.error(`改稿前存版本失败，没有写回：${refusalText(e)}`);
      return false;
    }
    pinned.current = true;
    return true;
  };

  const accept = async (j: number, u: number): Promise<boolean> => {
    if (!editor) return false;
    if (genRunning) {
      message.warning("正在生成正文，等生成完再采纳");
      return false;
    }
    if (!(await pinOnce())) return false;
    const job = jobsRef.current[j];
    const unit = job.units[u];
    const at = findUnit(reviseSections(editor.state.doc), job.title, unit.text);
    if (!at) {
      patchUnit(j, u, { status: "stale" });
      return true;
    }
    if (!replaceWithLines(editor, { from: at.from, to: at.to }, unit.output)) {
      patchUnit(j, u, { status: "fail", error: "AI 没有返回内容" });
      return true;
    }
    patchUnit(j, u, { status: "accepted" });
    return true;
  };
  const acceptAll = async () => {
    for (let j = 0; j < jobsRef.current.length; j++)
      for (let u = 0; u < jobsRef.current[j].units.length; u++) {
        if (jobsRef.current[j].units[u].status !== "done") continue;
        const ok = await accept(j, u);
        if (!ok && !pinned.current) return;
      }
  };

  const all = jobs.flatMap((j) => j.units);
  const count = (s: UnitStatus) => all.filter((x) => x.status === s).length;
  const pending = count("wait") + count("run");
  const checkedCands = cands.filter((c) => checked.has(c.idx));
  const hits = checkedCands.filter((c) => c.titleHit);
  const calls = checkedCands.reduce((n, c) => n + (sections[c.idx]?.units.length ?? 0), 0);
  const noDoc = projectId === null || docId === null;

  return (
    <Drawer width={760} mask={false} open={open} onClose={onClose} title="对话改稿" data-testid="revise-drawer">
      {noDoc ? (
        <Typography.Text type="secondary">先打开一份标书</Typography.Text>
      ) : (
        <div>
          {genRunning && <Alert type="warning" style={{ marginBottom: 8 }} message="正在生成正文，等生成完再改稿（生成会往正文里写，这时改写的位置会对不上）" />}
          {chat.length === 0 && (
            <div style={{ marginBottom: 8 }}>
              <Typography.Paragraph type="secondary">
                说说整篇要怎么改。AI 先列出要改的小节，你勾选确认后再逐节改写，每一处都先给你看改前改后，采纳了才写回正文； 第一次采纳前会自动存一个版本。表格、插图、图注和企业库插入的资料不会被改。比如：
              </Typography.Paragraph>
              <Space wrap>
                {CHIPS.map((c) => <Tag key={c} style={{ cursor: "pointer" }} onClick={() => setInput(c)}>{c}</Tag>)}
              </Space>
            </div>
          )}
          {chat.map((l, i) => (
            <div key={i} style={{ textAlign: l.role === "user" ? "right" : "left", marginBottom: 6 }}>
              <span style={{ whiteSpace: "pre-wrap", display: "inline-block", padding: "4px 8px", borderRadius: 6, background: l.role === "user" ? "#e6f4ff" : "#fafafa", color: l.error ? "#cf1322" : undefined }}>{l.text}</span>
            </div>
          ))}
          {error && <Alert type="error" closable onClose={() => setError(null)} message={error} style={{ margin: "6px 0" }} />}
          {cands.length > 0 && jobs.length === 0 && (
            <div data-testid="revise-plan" style={{ border: "1px solid #f0f0f0", padding: 8, margin: "8px 0" }}>
              <Space>
                <b>{`要改的小节（${checkedCands.length}/${cands.length}）`}</b>
                <Button size="small" onClick={() => setChecked(new Set(cands.map((c) => c.idx)))}>全选</Button>
                <Button size="small" onClick={() => setChecked(new Set())}>全不选</Button>
              </Space>
              {hits.length > 0 && (
                <Alert type="warning" style={{ margin: "6px 0" }} message={`${hits.length} 个小节的标题里也写着「${hits[0].titleHit}」`} description="AI 只改正文段落，不改标题。改完后请用工具栏的「查找替换」把标题里的也改掉。" />
              )}
              {cands.map((c) => (
                <div key={c.idx}>
                  <Checkbox
                    checked={checked.has(c.idx)}
                    onChange={(e) => {
                      const next = new Set(checked);
                      if (e.target.checked) next.add(c.idx);
                      else next.delete(c.idx);
                      setChecked(next);
                    }}
                  >
                    {c.title}
                  </Checkbox>
                  <Typography.Text type="secondary">
                    {c.reason}
                    {c.how ? `；改法：${c.how}` : ""}
                  </Typography.Text>
                  {c.titleHit && <span style={{ color: "#d48806" }}>{`；标题里的「${c.titleHit}」需手动改`}</span>}
                </div>
              ))}
              <Typography.Paragraph type="secondary" style={{ marginTop: 6 }}>不对可以接着说，比如「第 7 章别动」「再加上安全文明施工」。</Typography.Paragraph>
              <Button type="primary" disabled={checkedCands.length === 0 || genRunning} onClick={run}>{`改选中的 ${checkedCands.length} 节（约 ${calls} 次 AI 调用）`}</Button>
            </div>
          )}
          {jobs.length > 0 && (
            <div data-testid="revise-jobs" style={{ margin: "8px 0" }}>
              <Space wrap>
                <span data-testid="revise-count">{`共 ${all.length} 处：${pending > 0 ? `还在改 ${pending} 处，` : ""}待确认 ${count("done")}，已采纳 ${count("accepted")}`}</span>
                {running && <Button size="small" danger onClick={() => (stopRef.current = true)}>停止</Button>}
                <Button size="small" type="primary" disabled={count("done") === 0 || genRunning} onClick={acceptAll}>全部采纳</Button>
                <Button size="small" disabled={running} onClick={() => setJobs([])}>回到计划</Button>
              </Space>
              {jobs.map((job, j) => (
                <div key={j} style={{ marginTop: 8 }}>
                  <b>{job.title}</b>
                  {job.units.map((u, k) => {
                    const st = STATUS[u.status];
                    const d = u.output ? sentenceDiff(u.text, splitAiLines(u.output).join("\n")) : null;
                    return (
                      <div key={k} style={{ margin: "4px 0 8px" }}>
                        <Space>
                          <Tag color={st.color}>{st.label}</Tag>
                          {u.status === "done" && (
                            <>
                              <Button size="small" onClick={() => patchUnit(j, k, { status: "rejected" })}>放弃</Button>
                              <Button size="small" type="primary" disabled={genRunning} onClick={() => void accept(j, k)}>采纳</Button>
                            </>
                          )}
                        </Space>
                        {u.error && <div style={{ color: "#cf1322" }}>{u.error}</div>}
                        {u.status !== "rejected" && d && (d.changed === 0 ? <Typography.Text type="secondary">AI 没有改动这一处。</Typography.Text> : <DiffView diff={d} />)}
                      </div>
                    );
                  })}
                </div>
              ))}
            </div>
          )}
          <Input.TextArea
            autoSize={{ minRows: 2, maxRows: 5 }}
            maxLength={500}
            value={input}
            disabled={planning || running}
            placeholder="说说要怎么改，Enter 发送，Shift+Enter 换行"
            onChange={(e) => setInput(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && !e.shiftKey) {
                e.preventDefault();
                void sendPlan(input);
              }
            }}
          />
          <Button style={{ marginTop: 6 }} type="primary" loading={planning} disabled={planning || running || !input.trim()} onClick={() => void sendPlan(input)}>
            {planning ? "正在规划…" : "发送"}
          </Button>
        </div>
      )}
    </Drawer>
  );
}
