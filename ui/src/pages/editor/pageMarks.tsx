// Measures the editing surface into blocks and draws the estimated page starts over the paper.
import type { Editor } from "@tiptap/core";
import { useEffect, useRef, useState } from "react";
import { mergeLines, pageHeightPx, pageStarts, slackOf, splitPoints, type Block, type LineBox, type PaperLayout } from "./paper";

const px = (v: string) => {
  const n = parseFloat(v);
  return Number.isFinite(n) ? n : 0;
};

function lineBoxes(el: Element, origin: number, zoom: number): LineBox[] {
  const range = document.createRange();
  range.selectNodeContents(el);
  const rects = [...range.getClientRects()].filter((r) => r.height > 0);
  return mergeLines(rects.map((r) => ({ top: (r.top - origin) / zoom, bottom: (r.bottom - origin) / zoom })));
}

/** A measured paragraph or heading: line boxes relative to its own top, and its line metrics. */
interface Measured {
  h: number;
  rel: LineBox[];
  lh: number;
  pad: number;
}
/**
 * Measurements of text blocks kept between runs. Reading every paragraph's line boxes is the costly
 * part on a long body; a block is measured again only when its content changed (`forget`) or its
 * height did. A new zoom or surface width starts a new cache.
 */
export class BlockCache {
  private map = new WeakMap<Element, Measured>();
  constructor(
    readonly zoom: number,
    readonly width: number,
  ) {}
  get(el: Element, h: number): Measured | undefined {
    const m = this.map.get(el);
    return m && m.h === h ? m : undefined;
  }
  set(el: Element, m: Measured) {
    this.map.set(el, m);
  }
  forget(el: Element) {
    this.map.delete(el);
  }
}

/** The text block (paragraph or heading) holding a changed node, if any. */
function textBlockOf(node: globalThis.Node | null, surface: HTMLElement): Element | null {
  for (let n: globalThis.Node | null = node; n && n !== surface; n = n.parentNode) {
    if (n.nodeType === 1 && /^(P|H[1-5])$/.test((n as Element).tagName)) return n as Element;
  }
  return null;
}

/** The surface's blocks in unscaled page pixels, relative to `origin` (the layer's top on screen). */
export function measureBlocks(surface: HTMLElement, origin: number, zoom: number, layout: PaperLayout, cache?: BlockCache): Block[] {
  const blocks: Block[] = [];
  let forceNext = false;
  const box = (el: Element) => {
    const r = el.getBoundingClientRect();
    return { top: (r.top - origin) / zoom, bottom: (r.bottom - origin) / zoom, h: r.height };
  };
  const push = (b: Omit<Block, "mustStart">, must: Block["mustStart"]) => {
    blocks.push({ ...b, mustStart: forceNext ? "always" : must });
    forceNext = false;
  };
  const walk = (parent: Element) => {
    for (const el of [...parent.children]) {
      const tag = el.tagName;
      if (tag === "HR" && el.hasAttribute("data-page-break")) {
        forceNext = true;
        continue;
      }
      const b = box(el);
      if (b.h <= 0) continue;
      if (/^H[1-5]$/.test(tag) || tag === "P") {
        const heading = tag !== "P";
        let m = cache?.get(el, b.h);
        if (!m) {
          const cs = getComputedStyle(el);
          m = { h: b.h, rel: lineBoxes(el, origin, zoom).map((l) => ({ top: l.top - b.top, bottom: l.bottom - b.top })), lh: px(cs.lineHeight), pad: px(cs.paddingTop) };
          cache?.set(el, m);
        }
        const lines = m.rel.map((l) => ({ top: l.top + b.top, bottom: l.bottom + b.top }));
        const must = heading && layout.chapterNewPage && (tag === "H1" || tag === "H2") ? "unlessTop" : "no";
        push(
          { top: b.top, bottom: b.bottom, splits: splitPoints(lines), slack: slackOf(m.lh, layout.lineSpacing), drop: heading ? m.pad : 0, repeat: 0 },
          must,
        );
      } else if (tag === "UL" || tag === "OL" || tag === "BLOCKQUOTE" || tag === "LI") {
        walk(el);
      } else if (tag === "TABLE" || el.querySelector(":scope > table")) {
        const table = tag === "TABLE" ? el : (el.querySelector(":scope > table") as Element);
        const rows = [...table.querySelectorAll("tr")];
        let headerH = 0;
        let leading = true;
        for (const tr of rows) {
          const cells = [...tr.children];
          const rb = box(tr);
          if (rb.h <= 0) continue;
          if (leading && cells.length > 0 && cells.every((c) => c.tagName === "TH")) {
            headerH += rb.h / zoom;
            push({ top: rb.top, bottom: rb.bottom, splits: [], slack: 0, drop: 0, repeat: 0 }, "no");
            continue;
          }
          leading = false;
          const first = cells[0];
          const lh = first ? px(getComputedStyle(first).lineHeight) : 0;
          const splits: number[] = [];
          if (lh > 0) for (let y = rb.top + lh; y < rb.bottom - 0.5; y += lh) splits.push(y);
          push({ top: rb.top, bottom: rb.bottom, splits, slack: 0, drop: 0, repeat: headerH }, "no");
        }
      } else {
        push({ top: b.top, bottom: b.bottom, splits: [], slack: 0, drop: 0, repeat: 0 }, "no");
      }
    }
  };
  walk(surface);
  return blocks;
}

/**
 * Page starts for the paper, computed at once and then 400 ms after an edit, a size change of the
 * surface or the end of font loading; triggers within the 400 ms join the pending computation.
 */
export function usePageStarts(editor: Editor | null, layer: React.RefObject<HTMLDivElement | null>, layout: PaperLayout | null, zoom: number, active: boolean): number[] {
  const [starts, setStarts] = useState<number[]>([]);
  const pending = useRef<number | null>(null);
  useEffect(() => {
    if (!editor || !layout || !active) {
      setStarts([]);
      return;
    }
    const surface = editor.view.dom as HTMLElement;
    let cache: BlockCache | null = null;
    // Edited blocks are measured again; the rest keep their line boxes.
    const mo = new MutationObserver((records) => {
      if (!cache) return;
      for (const r of records) {
        const el = textBlockOf(r.target, surface);
        if (el) cache.forget(el);
      }
    });
    mo.observe(surface, { subtree: true, childList: true, characterData: true, attributes: true });
    const compute = () => {
      pending.current = null;
      const host = layer.current;
      if (!host || !surface.isConnected) return;
      const width = surface.clientWidth;
      if (!cache || cache.zoom !== zoom || cache.width !== width) cache = new BlockCache(zoom, width);
      const origin = host.getBoundingClientRect().top;
      setStarts(pageStarts(measureBlocks(surface, origin, zoom, layout, cache), pageHeightPx(layout)));
    };
    const later = () => {
      if (pending.current === null) pending.current = window.setTimeout(compute, 400);
    };
    compute();
    editor.on("update", later);
    const ro = new ResizeObserver(later);
    ro.observe(editor.view.dom);
    let live = true;
    document.fonts?.ready.then(() => live && later());
    return () => {
      live = false;
      mo.disconnect();
      editor.off("update", later);
      ro.disconnect();
      if (pending.current !== null) window.clearTimeout(pending.current);
      pending.current = null;
    };
  }, [editor, layer, layout, zoom, active]);
  return starts;
}

export function PageMarks({ starts }: { starts: number[] }) {
  return (
    <>
      {starts.map((y, i) => (
        <div key={i} className="doc-page-mark" style={{ top: y }} data-page={i + 1}>
          <span>{`正文第 ${i + 1} 页`}</span>
        </div>
      ))}
    </>
  );
}
