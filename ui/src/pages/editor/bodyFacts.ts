// The counters beside the body (characters, placeholders, company-source runs, headings), kept per
// top-level block. Document nodes are immutable and an edit keeps the untouched blocks' node
// objects, so after a keystroke only the edited block is read again: a long body costs one lookup
// per block, not a walk over all of its text.
import type { Node as PMNode } from "@tiptap/pm/model";
import { placeholderRanges } from "../../shared/precheck";
import { summariseSources } from "./model";
import type { HeadingEntry } from "./docOps";

interface BlockFacts {
  /** Text characters, leaves as one character each, separators inside the block included. */
  text: number;
  /** Nodes that start a new line in the plain text (text blocks and block leaves with text). */
  starts: number;
  placeholders: number;
  runs: Array<{ type: string; label: string }>;
  /** Headings of levels 1 to 3 with text, positions relative to the block's start. */
  headings: HeadingEntry[];
}

const SEPARATOR = 2; // "\n\n" between blocks, as the plain text is counted
const LEAF = "\uFFFC";
const kept = new WeakMap<PMNode, BlockFacts>();

function factsOf(block: PMNode): BlockFacts {
  const hit = kept.get(block);
  if (hit) return hit;
  const f: BlockFacts = { text: 0, starts: 0, placeholders: 0, runs: [], headings: [] };
  // The block itself is visited first, as a walk over the whole body would.
  const visit = (node: PMNode, pos: number): boolean => {
    const own = node.isText ? (node.text ?? "").length : node.isLeaf ? LEAF.length : 0;
    if (node.isBlock && ((node.isLeaf && own > 0) || node.isTextblock)) f.starts += 1;
    f.text += own;
    if (node.isText) {
      f.placeholders += placeholderRanges(node.text ?? "").length;
      const m = node.marks.find((k) => k.type.name === "companySource");
      if (m) f.runs.push({ type: String(m.attrs.sourceType ?? ""), label: String(m.attrs.sourceLabel ?? "") });
    } else if (node.type.name === "heading") {
      const text = node.textContent.trim();
      if (node.attrs.level <= 3 && text) {
        f.headings.push({ pos, level: node.attrs.level, text, section: typeof node.attrs.dataSection === "string" ? node.attrs.dataSection : null });
      }
    }
    return true;
  };
  visit(block, 0);
  block.descendants((node, p) => visit(node, p + 1));
  kept.set(block, f);
  return f;
}

export interface BodyFacts {
  chars: number;
  placeholders: number;
  sources: ReturnType<typeof summariseSources>;
  headings: HeadingEntry[];
}

/**
 * The same figures as a walk over the whole body: `chars` equals the length of
 * `doc.textBetween(0, size, "\n\n", "\uFFFC")`, headings carry document positions.
 */
export function bodyFacts(doc: PMNode): BodyFacts {
  let text = 0;
  let starts = 0;
  let placeholders = 0;
  const runs: Array<{ type: string; label: string }> = [];
  const headings: HeadingEntry[] = [];
  doc.forEach((block, offset) => {
    const f = factsOf(block);
    text += f.text;
    starts += f.starts;
    placeholders += f.placeholders;
    for (const r of f.runs) runs.push(r);
    for (const h of f.headings) headings.push({ ...h, pos: h.pos + offset });
  });
  return { chars: text + SEPARATOR * Math.max(0, starts - 1), placeholders, sources: summariseSources(runs), headings };
}

/** Two heading lists that would draw the same outline. */
export function sameHeadings(a: HeadingEntry[], b: HeadingEntry[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i];
    const y = b[i];
    if (x.pos !== y.pos || x.level !== y.level || x.text !== y.text || x.section !== y.section) return false;
  }
  return true;
}
