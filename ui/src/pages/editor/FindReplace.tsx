import type { Editor } from "@tiptap/core";
import { Button, Checkbox, Input, Modal, Space, Typography, type InputRef } from "antd";
import { useEffect, useMemo, useRef, useState } from "react";
import { findMatches, selectRange } from "./docOps";

export interface FindReplaceProps {
  open: boolean;
  editor: Editor | null;
  onClose: () => void;
  /** After a replacement: mark dirty, arm the automatic save, refresh the records. */
  onEdited: () => void;
}

export function FindReplace({ open, editor, onClose, onEdited }: FindReplaceProps) {
  const [query, setQuery] = useState("");
  const [repl, setRepl] = useState("");
  const [caseSensitive, setCase] = useState(false);
  const [current, setCurrent] = useState(0);
  const [notice, setNotice] = useState("");
  const [rev, setRev] = useState(0);
  const queryBox = useRef<InputRef>(null);
  // Only while no box of the dialog has it: the dialog finishes opening after the writer may already be
  // typing in the replace box, and taking the focus then would send the rest of the typing to the query.
  const takeFocus = () => {
    const active = document.activeElement;
    if (active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement) return;
    queryBox.current?.focus();
  };

  const matches = useMemo(
    () => (editor && open ? findMatches(editor.state.doc, query, caseSensitive) : []),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [editor, open, query, caseSensitive, rev],
  );
  useEffect(() => {
    setCurrent(0);
    setNotice("");
  }, [open, query]);
  // `autoFocus` alone loses: the Ctrl+F comes from the editing surface, and the dialog takes the focus
  // for its own panel while it opens. The box takes it back at once and again when the dialog is in.
  useEffect(() => {
    if (!open) return;
    const t = requestAnimationFrame(takeFocus);
    return () => cancelAnimationFrame(t);
  }, [open]);

  const n = matches.length;
  const go = (k: number) => {
    if (!editor || n === 0) return;
    const i = ((k % n) + n) % n;
    setCurrent(i);
    selectRange(editor, matches[i]);
  };
  const replaceOne = () => {
    if (!editor || n === 0) return;
    const i = Math.min(current, n - 1);
    const m = matches[i];
    const tr = editor.state.tr;
    if (repl) tr.insertText(repl, m.from, m.to);
    else tr.delete(m.from, m.to);
    editor.view.dispatch(tr);
    onEdited();
    setRev((r) => r + 1);
    setNotice(`已替换 1 处（第 ${current + 1} 处）`);
  };
  const replaceAll = () => {
    if (!editor || n === 0) return;
    // One transaction, last match first, so earlier positions stay valid: one undo step.
    const tr = editor.state.tr;
    for (const m of [...matches].reverse()) {
      if (repl) tr.insertText(repl, m.from, m.to);
      else tr.delete(m.from, m.to);
    }
    editor.view.dispatch(tr);
    onEdited();
    setRev((r) => r + 1);
    setCurrent(0);
    setNotice(`已全部替换 ${n} 处`);
  };

  const counter = !query ? "" : n === 0 ? "没有找到" : `第 ${Math.min(current + 1, n)} / ${n} 处`;
  return (
    <Modal
      title="查找 / 替换"
      width={520}
      open={open}
      onCancel={onClose}
      maskClosable={false}
      footer={null}
      destroyOnHidden
      afterOpenChange={(shown) => shown && takeFocus()}
    >
      <Space direction="vertical" style={{ width: "100%" }}>
        <Input
          ref={queryBox}
          autoFocus
          placeholder="查找内容"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          onPressEnter={() => go(current + (n > 0 && editor?.state.selection.from === matches[current]?.from ? 1 : 0))}
          data-testid="find-query"
        />
        <Input placeholder="替换为（留空 = 删除找到的内容）" value={repl} onChange={(e) => setRepl(e.target.value)} data-testid="find-replace" />
        <Space>
          <Checkbox checked={caseSensitive} onChange={(e) => setCase(e.target.checked)}>区分大小写</Checkbox>
          <span data-testid="find-counter">{counter}</span>
        </Space>
        <Space wrap>
          <Button disabled={n === 0} onClick={() => go(current - 1)}>上一处</Button>
          <Button disabled={n === 0} onClick={() => go(current + 1)}>下一处</Button>
          <Button disabled={n === 0} onClick={replaceOne}>替换本处</Button>
          <Button danger disabled={n === 0} onClick={replaceAll}>{`全部替换（${n}）`}</Button>
        </Space>
        {notice && <Typography.Text type="success">{notice}</Typography.Text>}
        <Typography.Text type="secondary" style={{ fontSize: 12 }}>
          按纯文字匹配，<b>跨行内格式</b>（「投标<b>人</b>」这类被加粗/下划线切开的词也找得到）； 但<b>不跨段落、不跨图片</b>，也不跨单元格。
        </Typography.Text>
      </Space>
    </Modal>
  );
}
