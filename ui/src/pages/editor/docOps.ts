// Records and edits computed on the live editor document.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { TextSelection } from "@tiptap/pm/state";
import { placeholderRanges } from "../../shared/precheck";
import { findInText, parseGenSource, sentenceExtension, splitAiLines, summariseSources, type GenSource } from "./model";

export interface HeadingEntry {
  pos: number;
  level: number;
  text: string;
  section: string | null;
}

/** Headings of level 1 to 3 with text, in document order. */
export function headingList(doc: PMNode): HeadingEntry[] {
  const out: HeadingEntry[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === "heading") {
      const text = node.textContent.trim();
      if (node.attrs.level <= 3 && text) {
        out.push({ pos, level: node.attrs.level, text, section: typeof node.attrs.dataSection === "string" ? node.attrs.dataSection : null });
      }
      return false;
    }
    return true;
  });
  return out;
}

/**
 * The chapter a position lies in: the last level-1 heading before it, else the last level-2 heading since that
 * chapter began, else "". Headings sit at the top level of the body, so only its children are walked.
 */
export function chapterAt(doc: PMNode, pos: number): string {
  let chapter = "";
  let sub = "";
  let at = 0;
  for (let i = 0; i < doc.childCount && at < pos; i++) {
    const node = doc.child(i);
    if (node.type.name === "heading") {
      const t = node.textContent.trim();
      if (node.attrs.level === 1) {
        chapter = t;
        sub = "";
      } else if (node.attrs.level === 2) sub = t;
    }
    at += node.nodeSize;
  }
  return chapter || sub;
}

export interface Range {
  from: number;
  to: number;
}

/** Placeholder tokens, found per text node (a token split across marks is not found). */
export function placeholderHits(doc: PMNode): Range[] {
  const out: Range[] = [];
  doc.descendants((node, pos) => {
    if (node.isText) for (const r of placeholderRanges(node.text ?? "")) out.push({ from: pos + r.start, to: pos + r.end });
    return true;
  });
  return out.sort((a, b) => a.from - b.from);
}

/** Text of a block with every non-text leaf as U+FFFC, and the position of each character. */
function blockText(block: PMNode, start: number): { text: string; pos: number[] } {
  let text = "";
  const pos: number[] = [];
  block.descendants((node, p) => {
    if (node.isText) {
      const t = node.text ?? "";
      for (let i = 0; i < t.length; i++) pos.push(start + 1 + p + i);
      text += t;
    } else if (node.isLeaf) {
      pos.push(start + 1 + p);
      text += "\uFFFC";
    }
    return true;
  });
  return { text, pos };
}

/** Matches of a query per text block: across marks, never across blocks. */
export function findMatches(doc: PMNode, query: string, caseSensitive: boolean): Range[] {
  const out: Range[] = [];
  if (!query) return out;
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    const { text } = blockText(node, pos);
    for (const off of findInText(text, query, caseSensitive)) out.push({ from: pos + 1 + off, to: pos + 1 + off + query.length });
    return false;
  });
  return out;
}

export function selectRange(editor: Editor, r: Range) {
  editor.chain().setTextSelection(r).scrollIntoView().run();
}

/** First text node holding the passage (or its first 12 characters when longer). */
export function locatePassage(doc: PMNode, passage: string): Range | null {
  const look = (needle: string): Range | null => {
    let hit: Range | null = null;
    doc.descendants((node, pos) => {
      if (hit) return false;
      if (node.isText) {
        const i = (node.text ?? "").indexOf(needle);
        if (i >= 0) hit = { from: pos + i, to: pos + i + needle.length };
      }
      return true;
    });
    return hit;
  };
  if (!passage) return null;
  return look(passage) ?? (passage.length > 12 ? look(passage.slice(0, 12)) : null);
}

/** Plain-text length, two characters per block boundary. */
export function charCount(editor: Editor): number {
  return editor.state.doc.textBetween(0, editor.state.doc.content.size, "\n\n", "\uFFFC").length;
}

export function companySummary(doc: PMNode) {
  const runs: Array<{ type: string; label: string }> = [];
  doc.descendants((node) => {
    if (node.isText) {
      const m = node.marks.find((k) => k.type.name === "companySource");
      if (m) runs.push({ type: String(m.attrs.sourceType ?? ""), label: String(m.attrs.sourceLabel ?? "") });
    }
    return true;
  });
  return summariseSources(runs);
}

/** Generation source of the top-level block holding the selection start. */
export function genSourceAt(editor: Editor): GenSource {
  const $from = editor.state.selection.$from;
  if ($from.depth < 1) return {};
  const block = $from.node(1);
  return parseGenSource(typeof block.attrs.dataGenSource === "string" ? block.attrs.dataGenSource : null);
}

/** Replaces a range with AI output; false when the output has no line. */
export function replaceWithLines(editor: Editor, r: Range, output: string): boolean {
  const lines = splitAiLines(output);
  if (lines.length === 0) return false;
  if (lines.length === 1) {
    editor.chain().insertContentAt(r, lines[0]).run();
    return true;
  }
  const { state } = editor;
  const schema = state.schema;
  const marks = state.doc.resolve(r.from).marks();
  const tr = state.tr.deleteRange(r.from, r.to);
  let at = tr.mapping.map(r.from);
  tr.insert(at, schema.text(lines[0], marks));
  at += lines[0].length;
  for (const line of lines.slice(1)) {
    tr.split(at);
    at = tr.mapping.map(at, 1);
    const $ = tr.doc.resolve(at);
    at = $.pos;
    tr.insert(at, schema.text(line, marks));
    at += line.length;
  }
  editor.view.dispatch(tr);
  return true;
}

/** Widens the selection to whole sentences; the new range (unchanged outside text blocks). */
export function expandToSentences(editor: Editor): Range {
  const { from, to, $from, $to } = editor.state.selection;
  if (!$from.parent.isTextblock || !$to.parent.isTextblock) return { from, to };
  const leftCtx = $from.parent.textBetween(0, $from.parentOffset, undefined, "\uFFFC");
  const beforeTo = $to.parent.textBetween(0, $to.parentOffset, undefined, "\uFFFC");
  const rightCtx = $to.parent.textBetween($to.parentOffset, $to.parent.content.size, undefined, "\uFFFC");
  const ext = sentenceExtension(leftCtx, rightCtx, beforeTo);
  const r = { from: from - ext.left, to: to + ext.right };
  if (r.from !== from || r.to !== to) editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, r.from, r.to)));
  return r;
}
