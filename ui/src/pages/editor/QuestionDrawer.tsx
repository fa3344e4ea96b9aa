// "问答": questions answered from the project's own material, each source tagged; a tender
// source opens the parse page at its quote.
import { QuestionCircleOutlined } from "@ant-design/icons";
import { Button, Drawer, Input, Space, Tag, Tooltip, Typography } from "antd";
import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { bidApi, refusalText } from "../../api";

export interface AskSource {
  kind: string;
  page: number | null;
  fileId: number | null;
  quote: string;
}
interface Reply {
  answer: string;
  sources: AskSource[];
  unverified: number;
}
interface Turn {
  question: string;
  reply?: Reply;
  error?: string;
}

const CHIPS = ["计划工期和质量要求是什么？", "有哪些废标或无效投标的条款？", "技术标有没有页数或格式要求？", "评分点里分值最高的是哪几项？"];

export function sourceTag(s: AskSource): { text: string; color?: string } {
  if (s.kind === "tender") return { text: s.page ? `招标文件第 ${s.page} 页` : "招标文件", color: "blue" };
  if (s.kind === "scoring") return { text: "评分点" };
  if (s.kind === "facts") return { text: "工程概况" };
  return { text: "企业资料" };
}

export function QuestionDrawer({ open, onClose, projectId }: { open: boolean; onClose: () => void; projectId: number | null }) {
  const navigate = useNavigate();
  const [turns, setTurns] = useState<Turn[]>([]);
  const [input, setInput] = useState("");
  const [waiting, setWaiting] = useState(false);
  const endRef = useRef<HTMLDivElement | null>(null);
  const asked = useRef(projectId);

  useEffect(() => {
    asked.current = projectId;
    setTurns([]);
  }, [projectId]);
  useEffect(() => endRef.current?.scrollIntoView({ block: "end" }), [turns, waiting]);

  const send = async (q: string) => {
    const question = q.trim();
    if (!question || waiting || projectId === null) return;
    const history = turns.filter((t) => t.reply).map((t) => ({ question: t.question, answer: t.reply!.answer }));
    setTurns((ts) => [...ts, { question }]);
    setInput("");
    setWaiting(true);
    const pid = projectId;
    try {
      const reply = (await bidApi.ask(pid, question, history)) as Reply;
      if (asked.current !== pid) return;
      setTurns((ts) => ts.map((t, i) => (i === ts.length - 1 ? { ...t, reply } : t)));
    } catch (e) {
      if (asked.current !== pid) return;
      setTurns((ts) => ts.map((t, i) => (i === ts.length - 1 ? { ...t, error: refusalText(e) } : t)));
    } finally {
      setWaiting(false);
    }
  };

  const openSource = (s: AskSource) => {
    if (s.kind !== "tender" || s.fileId === null) return;
    navigate("/tender/parse", { state: { fileId: s.fileId, jump: { fileId: s.fileId, page: s.page ?? 1, quote: s.quote } } });
  };

  return (
    <Drawer width={480} mask={false} open={open} onClose={onClose} title={<span><QuestionCircleOutlined /> 问答</span>} data-testid="ask-drawer">
      {projectId === null ? (
        <Typography.Text type="secondary">先选一个招标项目</Typography.Text>
      ) : (
        <div style={{ display: "flex", flexDirection: "column", height: "100%" }}>
          <div style={{ flex: 1, overflow: "auto" }}>
            {turns.length === 0 && (
              <div>
                <Typography.Paragraph type="secondary">问招标文件、评分点、工程概况或企业资料，回答会标出处。比如：</Typography.Paragraph>
                <Space wrap>
                  {CHIPS.map((c) => (
                    <Tag key={c} style={{ cursor: "pointer" }} onClick={() => send(c)}>{c}</Tag>
                  ))}
                </Space>
              </div>
            )}
            {turns.map((t, i) => (
              <div key={i} style={{ marginBottom: 12 }}>
                <div style={{ textAlign: "right" }}>
                  <span style={{ background: "#e6f4ff", padding: "4px 8px", borderRadius: 6, display: "inline-block" }}>{t.question}</span>
                </div>
                {t.error !== undefined && (
                  <div style={{ color: "#cf1322" }}>
                    <b>没能回答</b> {t.error}
                  </div>
                )}
                {t.reply && (
                  <div data-testid="ask-reply">
                    <div style={{ whiteSpace: "pre-wrap" }}>{t.reply.answer}</div>
                    <Space wrap size={4} style={{ marginTop: 4 }}>
                      {t.reply.sources.map((s, k) => {
                        const tag = sourceTag(s);
                        const link = s.kind === "tender" && s.fileId !== null;
                        return (
                          <Tooltip key={k} title={`原文：「${s.quote}」${link ? "（点击到解析页查看原文）" : ""}`}>
                            <Tag color={tag.color} style={link ? { cursor: "pointer" } : undefined} onClick={() => openSource(s)}>{tag.text}</Tag>
                          </Tooltip>
                        );
                      })}
                    </Space>
                    {t.reply.unverified > 0 && (
                      <div style={{ color: "#d46b08" }}>{`有 ${t.reply.unverified} 条出处没能在资料里核对上，已不显示；这条回答请对照招标原文再确认。`}</div>
                    )}
                  </div>
                )}
              </div>
            ))}
            {waiting && <Typography.Text type="secondary">正在查资料…</Typography.Text>}
            <div ref={endRef} />
          </div>
          <Input.TextArea
            autoSize={{ minRows: 2, maxRows: 5 }}
            maxLength={500}
            value={input}
            disabled={waiting}
            placeholder="输入问题，Enter 发送，Shift+Enter 换行"
            onChange={(e) => setInput(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && !e.shiftKey) {
                e.preventDefault();
                send(input);
              }
            }}
          />
          <Space style={{ marginTop: 6 }}>
            <Button type="primary" disabled={waiting || !input.trim()} onClick={() => send(input)}>发送</Button>
            <Typography.Text type="secondary" style={{ fontSize: 12 }}>只依据本项目的资料回答，找不到会直说</Typography.Text>
          </Space>
        </div>
      )}
    </Drawer>
  );
}
