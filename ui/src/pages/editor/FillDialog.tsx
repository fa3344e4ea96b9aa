// "集中填写": every placeholder becomes a question with a suggested answer; answers are written
// back in one editor step.
import type { Editor } from "@tiptap/core";
import { Alert, App, Button, Input, Modal, Spin, Tag, Typography } from "antd";
import { useEffect, useRef, useState } from "react";
import { bidApi, refusalText } from "../../api";
import { contextLine } from "./figures";
import { applyAnswers, clearSuggestions, collectOccurrences, coveredCount, FILL_KINDS, sourceLabel, type FillQuestion, type Occurrence } from "./fillin";

export function FillDialog({ open, onClose, editor, projectId, onApplied }: { open: boolean; onClose: () => void; editor: Editor | null; projectId: number | null; onApplied: () => void }) {
  const { message } = App.useApp();
  const [occ, setOcc] = useState<Occurrence[]>([]);
  const [questions, setQuestions] = useState<FillQuestion[] | null>(null);
  const [answers, setAnswers] = useState<string[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const cached = useRef<{ doc: unknown; occ: Occurrence[]; questions: FillQuestion[] } | null>(null);

  useEffect(() => {
    if (!open || !editor || projectId === null) return;
    const doc = editor.state.doc;
    setError(null);
    if (cached.current && cached.current.doc === doc && cached.current.questions.length > 0) {
      setOcc(cached.current.occ);
      setQuestions(cached.current.questions);
      setAnswers(cached.current.questions.map((q) => q.suggestion));
      return;
    }
    const found = collectOccurrences(doc);
    setOcc(found);
    setQuestions(null);
    if (found.length === 0) return;
    let live = true;
    setLoading(true);
    bidApi
      .fillQuestions(projectId, found.map(({ from: _f, to: _t, ...item }) => item))
      .then((q) => {
        if (!live) return;
        const list = (q as FillQuestion[]) ?? [];
        cached.current = { doc, occ: found, questions: list };
        setQuestions(list);
        setAnswers(list.map((x) => x.suggestion));
      })
      .catch((e) => {
        cached.current = null;
        if (live) setError(refusalText(e));
      })
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [open, editor, projectId]);

  const m = questions ? coveredCount(questions, answers) : 0;
  const byId = new Map(occ.map((o) => [o.id, o]));

  const apply = () => {
    if (!editor || !questions) return;
    const { tr, count } = applyAnswers(editor.state, occ, questions, answers);
    if (count > 0) editor.view.dispatch(tr);
    cached.current = null;
    onClose();
    onApplied();
    if (count > 0) message.success(`已填入 ${count} 处，记得保存`);
    else message.info("没有可填入的位置");
  };
  const locate = (q: FillQuestion) => {
    const o = byId.get(q.ids[0]);
    onClose();
    if (o && editor) editor.chain().focus().setTextSelection({ from: o.from, to: o.to }).scrollIntoView().run();
  };

  return (
    <Modal
      title={`集中填写待补项（${occ.length} 处）`}
      open={open}
      width={860}
      onCancel={onClose}
      footer={[
        <Button key="c" onClick={onClose}>关闭</Button>,
        <Button key="o" type="primary" disabled={loading || m === 0} onClick={apply}>{m > 0 ? `填入 ${m} 处` : "填入"}</Button>,
      ]}
    >
      {occ.length === 0 && !loading ? (
        <Typography.Text type="secondary">没有待补项</Typography.Text>
      ) : loading ? (
        <div style={{ textAlign: "center", padding: 24 }}>
          <Spin />
          <div>{`AI 正在逐处整理 ${occ.length} 处待补要填什么，几百处大约需要半分钟…`}</div>
        </div>
      ) : error ? (
        <Alert type="error" message="整理失败" description={error} />
      ) : (
        <div style={{ maxHeight: "60vh", overflow: "auto" }} data-testid="fill-list">
          <Typography.Paragraph type="secondary">每处待补都写好了要填什么，问题下面是原句。不知道的先空着，仍保留待补标记；填入后可用 Ctrl+Z 撤销。</Typography.Paragraph>
          {FILL_KINDS.map((k) => {
            const idx = (questions ?? []).map((q, i) => [q, i] as const).filter(([q]) => (FILL_KINDS.some((x) => x.kind === q.kind) ? q.kind : "other") === k.kind);
            if (idx.length === 0) return null;
            return (
              <div key={k.kind} style={{ marginBottom: 12 }}>
                <div>
                  <b>{k.label}</b> <Tag color={k.color}>{idx.length}</Tag>
                  <Typography.Text type="secondary" style={{ fontSize: 12 }}>{k.note}</Typography.Text>
                  {(k.kind === "param" || k.kind === "role") && <a style={{ marginLeft: 8 }} onClick={() => setAnswers(clearSuggestions(questions ?? [], answers))}>清空建议值</a>}
                </div>
                {idx.map(([q, i]) => {
                  const suggested = q.suggestion !== "" && answers[i] === q.suggestion;
                  return (
                    <div key={i} style={{ margin: "6px 0 10px" }}>
                      <div>
                        {q.question} <a onClick={() => locate(q)}>定位</a>
                      </div>
                      {q.ids.map((id) => {
                        const o = byId.get(id);
                        return o ? <div key={id} style={{ color: "#888", fontSize: 12 }}>{contextLine(o.before, o.after)}</div> : null;
                      })}
                      <Input
                        size="small"
                        value={answers[i] ?? ""}
                        placeholder={q.hint || "填写后替换这一处"}
                        onChange={(e) => setAnswers(answers.map((a, j) => (j === i ? e.target.value : a)))}
                        suffix={suggested ? <Tag color={q.source ? "blue" : "green"}>{q.source ? sourceLabel(q.source) : "AI 建议值，请核对"}</Tag> : undefined}
                      />
                      {q.suggestion && q.source.includes("原文：") && <div style={{ fontSize: 12, color: "#888" }}>{q.source}</div>}
                      {q.kind === "company" && !q.suggestion && q.hint.startsWith("项目班子") && <div style={{ color: "#d46b08", fontSize: 12 }}>{q.hint}</div>}
                    </div>
                  );
                })}
              </div>
            );
          })}
        </div>
      )}
    </Modal>
  );
}
