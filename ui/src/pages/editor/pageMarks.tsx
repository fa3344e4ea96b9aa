// Measures the editing surface into blocks and draws the estimated page starts over the paper.
import type { Editor } from "@tiptap/core";
import { useEffect, useRef, useState } from "react";
import { whenQuiet } from "./idle";
import { isPlaceholder, layOutBlocks } from "./nearBlocks";
import { point, timed } from "./perfProbe";
import { readContents } from "./settle";
import { mergeLines, pageHeightPx, pageStarts, paperScale, slackOf, splitPoints, type Block, type LineBox, type PaperLayout } from "./paper";

const px = (v: string) => {
  const n = parseFloat(v);
  return Number.isFinite(n) ? n : 0;
};

function lineBoxes(el: Element, origin: number, zoom: number): LineBox[] {
  const rects = readContents(el, (range) => [...range.getClientRects()].filter((r) => r.height > 0));
  return mergeLines(rects.map((r) => ({ top: (r.top - origin) / zoom, bottom: (r.bottom - origin) / zoom })));
}

/** A top-level element's blocks, relative to its own top, as measured when it was last laid out. */
interface Measured {
  h: number;
  blocks: Array<Omit<Block, "mustStart"> & { must: Block["mustStart"] }>;
  /** A page break: the next block starts a page. */
  breaks?: boolean;
  /** Not laid out by the browser (off screen): no line boxes to read yet. */
  unlaid?: boolean;
}
/**
 * Measurements of the body's top-level blocks kept between runs, by block (the editor's node, which
 * an edit replaces, or the element). Reading line boxes is the costly part on a long body; a block
 * is measured again only when it changed or its height did. A new zoom or surface width starts a
 * new cache.
 */
export class BlockCache {
  private map = new WeakMap<object, Measured>();
  constructor(
    readonly zoom: number,
    readonly width: number,
  ) {}
  get(key: object, h: number): Measured | undefined {
    const m = this.map.get(key);
    // A placeholder stands in with its block's height rounded to the layout's own units.
    return m && Math.abs(m.h - h) < 0.5 ? m : undefined;
  }
  set(key: object, m: Measured) {
    this.map.set(key, m);
  }
  forget(key: object) {
    this.map.delete(key);
  }
}

/** One top-level element measured from its layout: its blocks relative to its top. */
function measureElement(el: Element, origin: number, zoom: number, layout: PaperLayout): Measured {
  const r0 = el.getBoundingClientRect();
  const top0 = (r0.top - origin) / zoom;
  const out: Measured = { h: r0.height, blocks: [] };
  const box = (e: Element) => {
    const r = e.getBoundingClientRect();
    return { top: (r.top - origin) / zoom - top0, bottom: (r.bottom - origin) / zoom - top0, h: r.height };
  };
  const walk = (e: Element, isTop: boolean) => {
    const tag = e.tagName;
    if (tag === "HR" && e.hasAttribute("data-page-break")) {
      out.breaks = true;
      return;
    }
    const b = isTop ? { top: 0, bottom: r0.height / zoom, h: r0.height } : box(e);
    if (b.h <= 0) return;
    if (/^H[1-5]$/.test(tag) || tag === "P") {
      const heading = tag !== "P";
      const cs = getComputedStyle(e);
      const lines = lineBoxes(e, origin, zoom).map((l) => ({ top: l.top - top0, bottom: l.bottom - top0 }));
      if (lines.length === 0 && e.textContent) out.unlaid = true;
      out.blocks.push({
        top: b.top, bottom: b.bottom, splits: splitPoints(lines), slack: slackOf(px(cs.lineHeight), layout.lineSpacing), drop: heading ? px(cs.paddingTop) : 0, repeat: 0,
        must: heading && layout.chapterNewPage && (tag === "H1" || tag === "H2") ? "unlessTop" : "no",
      });
    } else if (tag === "UL" || tag === "OL" || tag === "BLOCKQUOTE" || tag === "LI") {
      for (const c of [...e.children]) walk(c, false);
    } else if (tag === "TABLE" || e.querySelector(":scope > table")) {
      const table = tag === "TABLE" ? e : (e.querySelector(":scope > table") as Element);
      let headerH = 0;
      let leading = true;
      const rows = [...table.querySelectorAll("tr")];
      if (rows.length > 0 && rows.every((tr) => tr.getBoundingClientRect().height <= 0)) out.unlaid = true;
      for (const tr of rows) {
        const cells = [...tr.children];
        const rb = box(tr);
        if (rb.h <= 0) continue;
        if (leading && cells.length > 0 && cells.every((c) => c.tagName === "TH")) {
          headerH += rb.h / zoom;
          out.blocks.push({ top: rb.top, bottom: rb.bottom, splits: [], slack: 0, drop: 0, repeat: 0, must: "no" });
          continue;
        }
        leading = false;
        const first = cells[0];
        const lh = first ? px(getComputedStyle(first).lineHeight) : 0;
        const splits: number[] = [];
        if (lh > 0) for (let y = rb.top + lh; y < rb.bottom - 0.5; y += lh) splits.push(y);
        out.blocks.push({ top: rb.top, bottom: rb.bottom, splits, slack: 0, drop: 0, repeat: headerH, must: "no" });
      }
    } else {
      out.blocks.push({ top: b.top, bottom: b.bottom, splits: [], slack: 0, drop: 0, repeat: 0, must: "no" });
    }
  };
  walk(el, true);
  return out;
}

/**
 * The surface's blocks in unscaled page pixels, relative to `origin` (the layer's top, as its
 * rectangle reads); `zoom` is the rectangles' units per CSS pixel (`paperScale`'s `units`).
 * Elements the browser skipped (off screen, never laid out) count as one block of their
 * placeholder height; their indexes go to `unmeasured` so they can be laid out and measured later.
 */
export function measureBlocks(surface: HTMLElement, origin: number, zoom: number, layout: PaperLayout, cache?: BlockCache, unmeasured?: number[], measurable?: (index: number, box: DOMRect) => boolean, keyOf?: (index: number, el: Element) => object): Block[] {
  const blocks: Block[] = [];
  let forceNext = false;
  const children = surface.children;
  for (let i = 0; i < children.length; i++) {
    const el = children[i];
    const r = el.getBoundingClientRect();
    if (r.height <= 0 && !(el.tagName === "HR" && el.hasAttribute("data-page-break"))) continue;
    const key = keyOf ? keyOf(i, el) : el;
    let m = cache?.get(key, r.height);
    if (!m && ((measurable && !measurable(i, r)) || isPlaceholder(el))) {
      // A far block's placeholder, or an element whose lines would cost a layout now: it stands in
      // with its height until it is drawn and measured on purpose.
      m = { h: r.height, unlaid: true, blocks: [{ top: 0, bottom: r.height / zoom, splits: [], slack: 0, drop: 0, repeat: 0, must: "no" }] };
    } else if (!m) {
      m = timed("marks.element", () => measureElement(el, origin, zoom, layout));
      // A skipped element is kept as a placeholder until its height changes (it was laid out),
      // so later runs do not read it again.
      if (m.unlaid) m = { h: r.height, unlaid: true, blocks: [{ top: 0, bottom: r.height / zoom, splits: [], slack: 0, drop: 0, repeat: 0, must: "no" }] };
      cache?.set(key, m);
    }
    if (m.unlaid) unmeasured?.push(i);
    const top = (r.top - origin) / zoom;
    for (const b of m.blocks) {
      blocks.push({ top: b.top + top, bottom: b.bottom + top, splits: b.splits.map((s) => s + top), slack: b.slack, drop: b.drop, repeat: b.repeat, mustStart: forceNext ? "always" : b.must });
      forceNext = false;
    }
    if (m.breaks) forceNext = true;
  }
  return blocks;
}

const soon = (f: () => void) => {
  const t = window.setTimeout(f, 0);
  return () => window.clearTimeout(t);
};
const sameStarts = (a: number[], b: number[]) => a.length === b.length && a.every((v, i) => v === b[i]);
// Elements laid out and measured per slice while the body is idle.
const SLICE = 60;
// Up to this many top-level elements the first pass measures them all (a few ms each at most).
const WHOLE = 200;

/**
 * Page starts for the paper: first after the body has been painted, then after an edit, a size
 * change of the surface or the end of font loading, once there has been no input for 400 ms;
 * triggers meanwhile join the pending computation. Off-screen elements that were never laid out are laid out a slice at a
 * time afterwards, so a long body is never laid out whole in one go while the writer types.
 */
export function usePageStarts(editor: Editor | null, layer: React.RefObject<HTMLDivElement | null>, layout: PaperLayout | null, zoom: number, active: boolean): number[] {
  const [starts, setStarts] = useState<number[]>([]);
  // The pending computation (its canceller).
  const pending = useRef<(() => void) | null>(null);
  useEffect(() => {
    if (!editor || !layout || !active) {
      setStarts((prev) => (prev.length === 0 ? prev : []));
      return;
    }
    const surface = editor.view.dom as HTMLElement;
    let cache: BlockCache | null = null;
    // A range of otherwise skipped elements is laid out on purpose so they can be measured.
    // A pending slice (its canceller).
    let slice: (() => void) | null = null;
    let tried = new WeakSet<object>();
    // The indexes drawn on purpose, first and last.
    let forced: [number, number] | null = null;
    // Blocks are known by the editor's nodes (an edited block is a new node and is measured again;
    // a far block drawn anew keeps its measurement); by element while the page and the document differ.
    const keyOf = (i: number, el: Element): object => {
      const doc = editor.state.doc;
      return doc.childCount === surface.children.length ? doc.child(i) : el;
    };
    const compute = () => {
      pending.current = null;
      const host = layer.current;
      if (!host || !surface.isConnected) return;
      const width = surface.clientWidth;
      if (!cache || cache.zoom !== zoom || cache.width !== width) {
        cache = new BlockCache(zoom, width);
        tried = new WeakSet();
      }
      const origin = host.getBoundingClientRect().top;
      // Rectangles inside the paper to its CSS pixels (the browser may report them scaled or not).
      const scale = paperScale(host);
      const unmeasured: number[] = [];
      const kept = cache;
      point("marks.first");
      // A short body is measured whole at once. Of a long one: the elements near the view (the
      // browser lays them out anyway) and those laid out on purpose.
      const reach = window.innerHeight / scale.screen;
      const whole = surface.children.length <= WHOLE;
      const measurable = (i: number, r: DOMRect) => whole || (forced !== null && i >= forced[0] && i <= forced[1]) || (r.bottom > -reach && r.top < 2 * reach);
      const next = timed("marks.compute", () => pageStarts(timed("marks.measure", () => measureBlocks(surface, origin, scale.units, layout, kept, unmeasured, measurable, keyOf)), pageHeightPx(layout)));
      setStarts((prev) => (sameStarts(prev, next) ? prev : next));
      if (slice !== null) return;
      // Each block is laid out on purpose once; one still unmeasured afterwards keeps its placeholder height.
      const queue = unmeasured.filter((i) => !tried.has(keyOf(i, surface.children[i]))).slice(0, SLICE);
      // A slice stays drawn until a frame has been drawn with it, so its sizes are kept; the next
      // slice waits for a pause in typing.
      const afterFrame = (fn: () => void) => {
        const frame = requestAnimationFrame(() => {
          slice = whenQuiet(() => {
            slice = null;
            fn();
          }, 1000);
        });
        slice = () => cancelAnimationFrame(frame);
      };
      if (queue.length > 0) {
        for (const i of queue) tried.add(keyOf(i, surface.children[i]));
        const span: [number, number] = [queue[0], queue[queue.length - 1]];
        afterFrame(() => {
          layOutBlocks(editor.view, span);
          forced = span;
          // Measured once the writer pauses too: a key typed in the moment the slice was drawn
          // would otherwise wait for the measuring before its paint.
          later();
        });
      } else if (forced !== null)
        afterFrame(() => {
          layOutBlocks(editor.view, null);
          forced = null;
        });
    };
    const later = () => {
      // Not while the writer types: the estimate follows 400 ms after the last key.
      if (pending.current === null) pending.current = whenQuiet(compute, 400);
    };
    // After the first paint of the body, not before it.
    const first = requestAnimationFrame(() => {
      if (pending.current === null) pending.current = soon(compute);
    });
    editor.on("update", later);
    const ro = new ResizeObserver(later);
    ro.observe(editor.view.dom);
    let live = true;
    document.fonts?.ready.then(() => live && later());
    return () => {
      live = false;
      cancelAnimationFrame(first);
      editor.off("update", later);
      ro.disconnect();
      pending.current?.();
      slice?.();
      pending.current = null;
      if (forced !== null) layOutBlocks(editor.view, null);
    };
  }, [editor, layer, layout, zoom, active]);
  return starts;
}

// From this many marks on, only those near the view are in the page: each mark is a layer of its
// own to the browser, and hundreds of them cost every frame of a long body several milliseconds.
const MANY_MARKS = 40;

/** The band of the layer (unscaled pixels from its top) worth drawing marks in: the view and a view's height each way, widened so small scrolls keep it. */
export function markBand(current: readonly [number, number] | null, layerTop: number, viewHeight: number, zoom: number): [number, number] {
  const h = viewHeight / zoom;
  const top = -layerTop / zoom - h;
  const bottom = top + 3 * h;
  if (current && current[0] <= top && current[1] >= bottom) return current as [number, number];
  return [top - h, bottom + h];
}

function useMarkBand(layer: React.RefObject<HTMLDivElement | null>, zoom: number, on: boolean): readonly [number, number] | null {
  const [band, setBand] = useState<readonly [number, number] | null>(null);
  useEffect(() => {
    if (!on) {
      setBand(null);
      return;
    }
    let frame = 0;
    const read = () => {
      frame = 0;
      const el = layer.current;
      if (el) setBand((prev) => markBand(prev, el.getBoundingClientRect().top * paperScale(el).screen, window.innerHeight, zoom));
    };
    const moved = () => {
      if (!frame) frame = requestAnimationFrame(read);
    };
    read();
    document.addEventListener("scroll", moved, true);
    window.addEventListener("resize", moved);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      document.removeEventListener("scroll", moved, true);
      window.removeEventListener("resize", moved);
    };
  }, [layer, zoom, on]);
  return band;
}

/** The marks drawn over the paper; their own state, so a new estimate redraws only them. */
export function PageMarks({ editor, layer, layout, zoom, active }: { editor: Editor | null; layer: React.RefObject<HTMLDivElement | null>; layout: PaperLayout | null; zoom: number; active: boolean }) {
  const starts = usePageStarts(editor, layer, layout, zoom, active);
  const band = useMarkBand(layer, zoom, starts.length > MANY_MARKS);
  return (
    <>
      {starts.map((y, i) =>
        band && (y < band[0] || y > band[1]) ? null : (
          <div key={i} className="doc-page-mark" style={{ top: y }} data-page={i + 1}>
            <span>{`正文第 ${i + 1} 页`}</span>
          </div>
        ),
      )}
    </>
  );
}
