// A light Markdown renderer for page texts and item contents: headings, pipe
// tables, and everything else as pre-wrapped text. It builds React elements;
// the text never becomes markup.
import type { ReactNode } from "react";
import { COLORS } from "../../theme";

export type MdBlock =
  | { kind: "heading"; text: string }
  | { kind: "table"; header: string[]; rows: string[][] }
  | { kind: "text"; text: string };

const HEADING = /^#{1,6} (.*)$/;
const SEP_CELL = /^:?-{3,}:?$/;

export function isPipeRow(line: string): boolean {
  const t = line.trim();
  return t.length >= 2 && t.startsWith("|") && t.endsWith("|") && !t.endsWith("\\|");
}

/** Cells of a pipe row: split at unescaped "|", "\|" becomes "|", each trimmed. */
export function pipeCells(line: string): string[] {
  const t = line.trim().slice(1, -1);
  const cells: string[] = [];
  let cur = "";
  for (let i = 0; i < t.length; i++) {
    if (t[i] === "\\" && t[i + 1] === "|") {
      cur += "|";
      i++;
    } else if (t[i] === "|") {
      cells.push(cur.trim());
      cur = "";
    } else cur += t[i];
  }
  cells.push(cur.trim());
  return cells;
}

function isSeparator(line: string, n: number): boolean {
  if (!isPipeRow(line)) return false;
  const cells = pipeCells(line);
  return cells.length === n && cells.every((c) => SEP_CELL.test(c));
}

export function parseMarkdown(text: string): MdBlock[] {
  const lines = text.split(/\r?\n/);
  const out: MdBlock[] = [];
  let buf: string[] = [];
  const flush = () => {
    if (buf.length > 0) out.push({ kind: "text", text: buf.join("\n") });
    buf = [];
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const h = HEADING.exec(line);
    if (h) {
      flush();
      out.push({ kind: "heading", text: h[1] });
      continue;
    }
    if (isPipeRow(line) && i + 1 < lines.length) {
      const header = pipeCells(line);
      if (isSeparator(lines[i + 1], header.length)) {
        flush();
        const rows: string[][] = [];
        let j = i + 2;
        while (j < lines.length && isPipeRow(lines[j])) rows.push(pipeCells(lines[j++]));
        out.push({ kind: "table", header, rows });
        i = j - 1;
        continue;
      }
    }
    buf.push(line);
  }
  flush();
  return out;
}

const cell = { border: `1px solid ${COLORS.line}`, padding: "4px 8px" };

export function LightMarkdown({ text, color }: { text: string; color?: string }): ReactNode {
  const blocks = parseMarkdown(text);
  return (
    <div style={{ color }}>
      {blocks.map((b, i) =>
        b.kind === "heading" ? (
          <div key={i} style={{ fontWeight: 600, color: COLORS.ink }}>
            {b.text}
          </div>
        ) : b.kind === "table" ? (
          <table key={i} style={{ borderCollapse: "collapse", margin: "4px 0" }}>
            <thead>
              <tr style={{ background: COLORS.bgSoft }}>
                {b.header.map((c, k) => (
                  <th key={k} style={cell}>
                    {c}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {b.rows.map((r, k) => (
                <tr key={k}>
                  {r.map((c, m) => (
                    <td key={m} style={cell}>
                      {c}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        ) : (
          <div key={i} style={{ whiteSpace: "pre-wrap" }}>
            {b.text}
          </div>
        ),
      )}
    </div>
  );
}
