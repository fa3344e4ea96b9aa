// Placeholder occurrences of a body with their context, and writing answers back in one step.
import type { Node as PMNode } from "@tiptap/pm/model";
import type { EditorState, Transaction } from "@tiptap/pm/state";
import { placeholderRanges } from "../../shared/precheck";
import { rowContext } from "./figures";

export interface FillItem {
  id: number;
  token: string;
  heading: string;
  before: string;
  after: string;
}
export interface Occurrence extends FillItem {
  from: number;
  to: number;
}
export interface FillQuestion {
  ids: number[];
  question: string;
  kind: string;
  hint: string;
  suggestion: string;
  source: string;
}

export const FILL_KINDS: Array<{ kind: string; label: string; color?: string; note: string }> = [
  { kind: "form", label: "招标格式空白", color: "red", note: "招标文件格式里留的空（报价、工期、签字等）和招标文件没给格式的函件，不由 AI 代填，请按实际填写" },
  { kind: "company", label: "企业资料", color: "blue", note: "企业库和项目班子里有的已预填（标「来自…」），请核对；库里没有的只能由企业填写" },
  { kind: "commit", label: "商务承诺", color: "gold", note: "比例、响应时间、提前天数等承诺档位，由企业决定" },
  { kind: "param", label: "施工参数", color: "green", note: "AI 按清单与工期预填了建议值，请逐项核对，不合适的直接改" },
  { kind: "role", label: "责任岗位", color: "cyan", note: "AI 按这一行管的事建议由哪个岗位负责，班子里指派了人的接上姓名，请核对" },
  { kind: "project", label: "项目情况", color: "purple", note: "招标文件或图纸里写着的已预填并附原文出处；资料里没写的请按实际填写" },
  { kind: "other", label: "其他", note: "" },
];

/** Text of a node with blocks separated by a space and leaves as a space. */
function flatText(node: PMNode, from: number, to: number): string {
  return node.textBetween(from, to, " ", " ");
}

const cellText = (cell: PMNode) => cell.textBetween(0, cell.content.size, " ", " ");

export function collectOccurrences(doc: PMNode): Occurrence[] {
  const headings: Array<{ pos: number; text: string }> = [];
  const found: Array<{ from: number; to: number; token: string }> = [];
  doc.descendants((node, pos) => {
    if (node.type.name === "heading") {
      headings.push({ pos, text: node.textContent.trim() });
      return false;
    }
    if (node.isText) for (const r of placeholderRanges(node.text ?? "")) found.push({ from: pos + r.start, to: pos + r.end, token: (node.text ?? "").slice(r.start, r.end) });
    return true;
  });
  found.sort((a, b) => a.from - b.from);
  return found.map((f, id) => {
    const $ = doc.resolve(f.from);
    let heading = "";
    for (const h of headings) if (h.pos < f.from) heading = h.text;
    const blockStart = $.start($.depth);
    const blockEnd = $.end($.depth);
    const after = [...flatText(doc, f.to, blockEnd)].slice(0, 40).join("");
    let before = flatText(doc, blockStart, f.from);
    // Inside a table row: the row's cells up to it, with the header row when that is another row.
    for (let d = $.depth; d > 0; d--) {
      if ($.node(d).type.name !== "tableRow") continue;
      const row = $.node(d);
      const table = $.node(d - 1);
      const cellIndex = $.index(d);
      const cellsBefore: string[] = [];
      for (let i = 0; i < cellIndex; i++) cellsBefore.push(cellText(row.child(i)));
      const cellStart = $.start(d + 1);
      const prefix = flatText(doc, cellStart, f.from);
      const header = table.firstChild && table.firstChild !== row ? Array.from({ length: table.firstChild.childCount }, (_, i) => cellText(table.firstChild!.child(i))) : null;
      before = rowContext(header, cellsBefore, prefix);
      break;
    }
    before = [...before].slice(-80).join("");
    return { id, token: f.token, heading, before, after, from: f.from, to: f.to };
  });
}

/** One transaction replacing every still-standing occurrence, last first; the number replaced. */
export function applyAnswers(state: EditorState, occ: Occurrence[], questions: FillQuestion[], answers: string[]): { tr: Transaction; count: number } {
  const byId = new Map(occ.map((o) => [o.id, o]));
  const jobs: Array<{ o: Occurrence; text: string }> = [];
  questions.forEach((q, i) => {
    const text = (answers[i] ?? "").trim();
    if (!text) return;
    for (const id of q.ids) {
      const o = byId.get(id);
      if (o) jobs.push({ o, text });
    }
  });
  jobs.sort((a, b) => b.o.from - a.o.from);
  const tr = state.tr;
  let count = 0;
  const size = state.doc.content.size;
  for (const { o, text } of jobs) {
    if (o.to > size || state.doc.textBetween(o.from, o.to) !== o.token) continue;
    const marks = state.doc.resolve(o.from).marks();
    tr.replaceWith(o.from, o.to, state.schema.text(text, marks));
    count += 1;
  }
  return { tr, count };
}

/** Occurrences covered by questions with an answer. */
export function coveredCount(questions: FillQuestion[], answers: string[]): number {
  return questions.reduce((n, q, i) => n + ((answers[i] ?? "").trim() ? q.ids.length : 0), 0);
}

/** "清空建议值": every answer, of any group, still equal to its suggestion becomes empty. */
export function clearSuggestions(questions: FillQuestion[], answers: string[]): string[] {
  return answers.map((a, i) => (questions[i] && questions[i].suggestion !== "" && a === questions[i].suggestion ? "" : a));
}

export function sourceLabel(source: string): string {
  const i = source.indexOf("原文：");
  return `来自${(i >= 0 ? source.slice(0, i) : source).trim()}`;
}
