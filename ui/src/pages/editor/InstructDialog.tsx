import { EditOutlined } from "@ant-design/icons";
import { Alert, Button, Input, Modal, Space, Tag, Typography } from "antd";
import { useState } from "react";
import { bidApi } from "../../api";
import { DiffView } from "./DiffView";
import { splitAiLines } from "./model";
import { INSTRUCTION_LIMIT, sentenceDiff, type SentenceDiff } from "./revise";

export const INSTRUCT_PRESETS = [
  "对照评分点查漏，补上没覆盖的内容",
  "改成我们公司的做法：",
  "补充针对本项目的具体措施",
  "语言更精炼，去掉空话套话",
  "改成分条列项的写法",
];

/** What the dialog works on: the widened selection's text and the chapter it starts in. */
export interface InstructTarget {
  text: string;
  chapter: string;
}

export interface InstructDialogProps {
  target: InstructTarget | null;
  projectId: number | null;
  /** The instruction outlives the dialog: it is kept by the caller. */
  instruction: string;
  setInstruction: (v: string) => void;
  onClose: () => void;
  /** Writes the answer back; false keeps the dialog open (the answer had no text line). */
  onAccept: (answer: string) => boolean;
}

interface Result {
  answer: string;
  diff: SentenceDiff;
}

/** "按要求改": a written instruction, the model's answer as a sentence diff, and accept. */
export function InstructDialog({ target, projectId, instruction, setInstruction, onClose, onAccept }: InstructDialogProps) {
  const [working, setWorking] = useState(false);
  const [result, setResult] = useState<Result | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [shownFor, setShownFor] = useState<InstructTarget | null>(null);
  // Each opening starts without the last result or error (the instruction stays).
  if (target !== shownFor) {
    setShownFor(target);
    setResult(null);
    setError(null);
  }

  const start = async () => {
    if (!target) return;
    const ask = instruction.trim();
    if (!ask) {
      setError("请先写一句修改要求");
      return;
    }
    setWorking(true);
    setError(null);
    try {
      const answer = String((await bidApi.aiInstruct(target.text, ask, projectId, target.chapter)) ?? "");
      const lines = splitAiLines(answer);
      if (lines.length === 0) {
        setResult(null);
        setError("AI 没有返回内容，原文未改动");
      } else setResult({ answer, diff: sentenceDiff(target.text, lines.join("\n")) });
    } catch (e) {
      setResult(null);
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setWorking(false);
    }
  };

  const chars = target ? target.text.replace(/\s/g, "").length : 0;
  const footer = result ? (
    <Space>
      <Button onClick={onClose} disabled={working}>放弃</Button>
      <Button onClick={start} loading={working} disabled={!instruction.trim()}>再改一次</Button>
      <Button type="primary" disabled={working} onClick={() => onAccept(result.answer)}>采纳修改</Button>
    </Space>
  ) : (
    <Button type="primary" onClick={start} loading={working} disabled={!instruction.trim()}>{working ? "正在修改…" : "开始修改"}</Button>
  );
  return (
    <Modal
      open={target !== null}
      title={<Space><EditOutlined />按要求改</Space>}
      width={result ? 960 : 620}
      closable={!working}
      maskClosable={false}
      keyboard={!working}
      onCancel={() => !working && onClose()}
      footer={footer}
      destroyOnHidden
    >
      <div data-testid="instruct-dialog">
        <Typography.Paragraph>
          {`选中了 ${chars} 字。写清楚要怎么改，比如「改成钢结构吊装做法」「工期按 180 天写」「补上雨季施工措施」。 你给的数字和做法会照用；你没给、资料里也没有的，AI 会标成待补，不会编。`}
        </Typography.Paragraph>
        <Input.TextArea
          data-testid="instruct-input"
          value={instruction}
          onChange={(e) => setInstruction(e.target.value)}
          autoSize={{ minRows: 2, maxRows: 5 }}
          maxLength={INSTRUCTION_LIMIT}
          showCount
          placeholder="修改要求"
          disabled={working}
        />
        <div style={{ marginTop: 8 }}>
          {INSTRUCT_PRESETS.map((p) => (
            <Tag key={p} style={{ cursor: "pointer", marginBottom: 4 }} onClick={() => !working && setInstruction(p)}>{p}</Tag>
          ))}
        </div>
        {error && <Alert style={{ marginTop: 8 }} type="error" showIcon closable onClose={() => setError(null)} message="没能完成修改" description={error} />}
        {result && (
          <div style={{ marginTop: 12 }}>
            <Typography.Paragraph type="secondary">
              {result.diff.changed === 0 ? "AI 没有改动任何句子。" : "红色删除线是被改掉的句子，绿色是改后的句子。确认无误再点「采纳修改」，采纳后也可以 Ctrl+Z 撤销。"}
            </Typography.Paragraph>
            <DiffView diff={result.diff} />
          </div>
        )}
      </div>
    </Modal>
  );
}
