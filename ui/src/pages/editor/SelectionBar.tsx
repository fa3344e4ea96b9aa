import type { Editor } from "@tiptap/core";
import { App, Button, Space, Tooltip } from "antd";
import { useEffect, useState } from "react";
import { bidApi, systemApi } from "../../api";
import { chapterAt, expandToSentences, replaceWithLines, type Range } from "./docOps";
import { InstructDialog, type InstructTarget } from "./InstructDialog";
import { paperScale, toScreen } from "./paper";

export interface SelectionBarProps {
  editor: Editor | null;
  projectId: number | null;
  /** The document key (project id, ":" and type) at this moment. */
  currentKey: () => string;
  setError: (m: string | null) => void;
  disabled: boolean;
}

type Tool = "expand" | "shrink" | "rewrite";

/** The range "按要求改" works on, the text sent and the document it belongs to. */
interface InstructRun extends InstructTarget {
  range: Range;
  key: string;
}

/** Expand, shrink, rewrite and "按要求改" over a selection; a stale answer is never written back. */
export function SelectionBar({ editor, projectId, currentKey, setError, disabled }: SelectionBarProps) {
  const { message } = App.useApp();
  const [pos, setPos] = useState<{ top: number; left: number } | null>(null);
  const [busy, setBusy] = useState<Tool | null>(null);
  const [instructing, setInstructing] = useState<InstructRun | null>(null);
  const [instruction, setInstruction] = useState("");

  useEffect(() => {
    if (!editor) return;
    const update = () => {
      const { from, to, empty } = editor.state.selection;
      if (empty || !editor.isEditable) {
        setPos(null);
        return;
      }
      try {
        // The bar is fixed to the window: the selection's boxes in screen pixels (see paperScale).
        const k = paperScale(editor.view.dom).screen;
        const a = toScreen(editor.view.coordsAtPos(from), k);
        const b = toScreen(editor.view.coordsAtPos(to), k);
        setPos({ top: Math.max(4, Math.min(a.top, b.top) - 40), left: a.left });
      } catch {
        setPos(null);
      }
    };
    editor.on("selectionUpdate", update);
    // The selection moves on the screen without changing when the layout shifts (a banner above, a
    // column folded, the window resized) or the canvas scrolls: the bar follows it. The editing
    // surface is watched once it is mounted (its view throws before).
    const ro = typeof ResizeObserver !== "undefined" ? new ResizeObserver(() => update()) : null;
    const watch = () => {
      const dom = editor.view.dom;
      ro?.observe(dom);
      const page = dom.closest(".bid-editor-page");
      if (page) ro?.observe(page);
    };
    if (editor.isInitialized) watch();
    else editor.on("create", watch);
    window.addEventListener("resize", update);
    window.addEventListener("scroll", update, true);
    return () => {
      editor.off("selectionUpdate", update);
      editor.off("create", watch);
      ro?.disconnect();
      window.removeEventListener("resize", update);
      window.removeEventListener("scroll", update, true);
    };
  }, [editor]);

  const run = async (tool: Tool) => {
    if (!editor) return;
    if (editor.state.selection.empty) {
      message.info("请先选中要改写的文本");
      return;
    }
    const range = expandToSentences(editor);
    const sent = editor.state.doc.textBetween(range.from, range.to, "\n", "\uFFFC");
    const key = currentKey();
    setBusy(tool);
    let answer: string;
    try {
      answer = (tool === "expand" ? await bidApi.expand(sent, projectId) : await systemApi.llmChat(tool, sent)) as string;
    } catch (e) {
      const m = e instanceof Error ? e.message : String(e);
      if (currentKey() !== key || editor.isDestroyed) message.error(`AI 改写失败：${m}`);
      else setError(`AI 改写失败：${m}`);
      return;
    } finally {
      setBusy(null);
    }
    if (editor.isDestroyed || currentKey() !== key) {
      message.warning("AI 改写已返回，但你已离开原文档，原文没有改动");
      return;
    }
    const size = editor.state.doc.content.size;
    if (range.to > size || editor.state.doc.textBetween(range.from, range.to, "\n", "\uFFFC") !== sent) {
      message.warning("正文在这期间变了，原来选中的位置已对不上，没有写回。请重新选中再改");
      return;
    }
    if (!replaceWithLines(editor, range, answer ?? "")) {
      setError("AI 没有返回内容，原文未改动");
      return;
    }
    editor.commands.focus();
    setError(null);
  };

  const openInstruct = () => {
    if (!editor) return;
    if (editor.state.selection.empty) {
      message.info("请先选中要修改的文字");
      return;
    }
    const range = expandToSentences(editor);
    const doc = editor.state.doc;
    setInstructing({ range, key: currentKey(), text: doc.textBetween(range.from, range.to, "\n", "\uFFFC"), chapter: chapterAt(doc, range.from) });
  };

  const acceptInstruct = (answer: string): boolean => {
    const r = instructing;
    if (!editor || !r) return true;
    const stale = () => {
      message.warning("正文在这期间变了，原来选中的位置已对不上，没有写回。请重新选中再改");
      setInstructing(null);
      return true;
    };
    if (editor.isDestroyed || currentKey() !== r.key) return stale();
    const doc = editor.state.doc;
    if (r.range.to > doc.content.size || doc.textBetween(r.range.from, r.range.to, "\n", "\uFFFC") !== r.text) return stale();
    if (!replaceWithLines(editor, r.range, answer)) {
      message.warning("AI 没有返回内容，原文未改动");
      return false;
    }
    editor.commands.focus();
    setInstructing(null);
    return true;
  };

  const dialog = (
    <InstructDialog target={instructing} projectId={projectId} instruction={instruction} setInstruction={setInstruction}
      onClose={() => setInstructing(null)} onAccept={acceptInstruct} />
  );
  if (!pos || disabled) return dialog;
  return (
    <>
      <div className="vorla-selbar" style={{ position: "fixed", top: pos.top, left: pos.left, zIndex: 20 }} data-testid="selection-bar"
        onMouseDown={(e) => e.preventDefault()}>
        <Space size={4}>
          <Tooltip title="基于选中文本扩写"><Button size="small" loading={busy === "expand"} disabled={busy !== null} onClick={() => run("expand")}>扩写</Button></Tooltip>
          <Button size="small" loading={busy === "shrink"} disabled={busy !== null} onClick={() => run("shrink")}>缩写</Button>
          <Button size="small" loading={busy === "rewrite"} disabled={busy !== null} onClick={() => run("rewrite")}>重写</Button>
          <Tooltip title="写一句要求让 AI 改，先看改前改后再决定要不要">
            <Button size="small" type="primary" ghost disabled={busy !== null} onClick={openInstruct}>按要求改</Button>
          </Tooltip>
        </Space>
      </div>
      {dialog}
    </>
  );
}
