// A scrolling, zooming paged view that draws only the pages near the visible
// band (plus two on each side); every other page keeps its reserved height.
// Pages are drawn a block at a time within a few milliseconds a frame, visible
// pages first, so scrolling never waits for a whole page to be built.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState } from "react";
import type { FontRegistry } from "./fonts";
import type { Page } from "./paginate";
import { pageStepper } from "./render";

const PX = 96 / 72;
// Script time a frame may spend drawing pages; the browser's style and layout of what was added follow.
const FRAME_BUDGET_MS = 4;

export interface HighlightRect {
  pageIndex: number;
  xPt: number;
  yPt: number;
  widthPt: number;
  heightPt: number;
}

export interface PagedDocumentHandle {
  scrollToPt(pageIndex: number, yPt: number): void;
}

interface Props {
  pages: Array<Page | { geometry: { pageWidthPt: number; pageHeightPt: number } }>;
  registry?: FontRegistry;
  paint?: (slot: HTMLElement, pageIndex: number) => void;
  highlights?: HighlightRect[];
  onPageMouseUp?: (at: { pageIndex: number; xPt: number; yPt: number }) => void;
  height?: number | string;
}

// Room above the first page.
const PAD_TOP = 12;

export function visibleRange(heights: number[], top: number, bottom: number, extra = 2): [number, number] {
  let y = 0;
  let first = -1;
  let last = -1;
  for (let i = 0; i < heights.length; i++) {
    const h = heights[i];
    if (y + h > top && y < bottom) {
      if (first < 0) first = i;
      last = i;
    }
    y += h;
  }
  if (first < 0) return [0, -1];
  return [Math.max(0, first - extra), Math.min(heights.length - 1, last + extra)];
}

export const PagedDocument = forwardRef<PagedDocumentHandle, Props>(function PagedDocument(props, ref) {
  const { pages, registry, paint, highlights, onPageMouseUp, height = "70vh" } = props;
  const scroller = useRef<HTMLDivElement>(null);
  const inner = useRef<HTMLDivElement>(null);
  const mounted = useRef(new Set<number>());
  const [zoom, setZoom] = useState(1);
  const frame = useRef(0);
  const heights = pages.map((p) => p.geometry.pageHeightPt * PX + 24);

  const drawHighlights = useCallback(
    (i: number, slot: HTMLElement) => {
      slot.querySelectorAll(".paged-doc-highlight").forEach((e) => e.remove());
      const host = (slot.querySelector(".sd-page") as HTMLElement | null) ?? slot;
      for (const r of highlights ?? []) {
        if (r.pageIndex !== i) continue;
        const d = document.createElement("div");
        d.className = "paged-doc-highlight";
        Object.assign(d.style, {
          position: "absolute",
          left: `${r.xPt * PX}px`,
          top: `${r.yPt * PX}px`,
          width: `${r.widthPt * PX}px`,
          height: `${r.heightPt * PX}px`,
          background: "rgba(245, 158, 11, 0.35)",
          mixBlendMode: "multiply",
          pointerEvents: "none",
        });
        host.appendChild(d);
      }
    },
    [highlights],
  );

  // Pages mounted but not yet fully drawn, each with its next step; the visible band in page indexes.
  const pending = useRef(new Map<number, () => boolean>());
  const visible = useRef<[number, number]>([0, -1]);
  const drainFrame = useRef(0);

  const finish = useCallback(
    (i: number, s: HTMLElement) => {
      const pg = s.querySelector(".sd-page") as HTMLElement | null;
      if (pg) pg.style.marginBottom = "0";
      drawHighlights(i, s);
    },
    [drawHighlights],
  );

  // Script time already spent drawing in the frame of the given time: the view's own frame callback and the
  // scroll's both draw, and together they keep to one budget.
  const spent = useRef({ frame: -1, ms: 0 });

  // Draws pending pages, those in view first, until the frame's budget is spent; the rest next frame.
  const drain = useCallback(
    (frameTime?: number) => {
      const box = inner.current;
      if (!box) return;
      const start = performance.now();
      const used = frameTime !== undefined && spent.current.frame === frameTime ? spent.current.ms : 0;
      const over = () => used + performance.now() - start >= FRAME_BUDGET_MS;
      const [va, vb] = visible.current;
      const dist = (i: number) => (i < va ? va - i : i > vb ? i - vb : 0);
      const order = [...pending.current.keys()].sort((x, y) => dist(x) - dist(y) || x - y);
      for (const i of order) {
        if (over()) break;
        const step = pending.current.get(i)!;
        let more = step();
        while (more && !over()) more = step();
        if (more) break;
        pending.current.delete(i);
        finish(i, box.children[i] as HTMLElement);
      }
      if (frameTime !== undefined) spent.current = { frame: frameTime, ms: used + performance.now() - start };
      if (pending.current.size && !drainFrame.current)
        drainFrame.current = requestAnimationFrame((t) => {
          drainFrame.current = 0;
          // A scroll this frame draws after placing its pages; drawing first would make it wait for a layout.
          if (frame.current) return;
          drain(t);
        });
    },
    [finish],
  );

  const update = useCallback(
    (frameTime?: number) => {
      const sc = scroller.current;
      const box = inner.current;
      if (!sc || !box) return;
      const top = sc.scrollTop / zoom;
      const bottom = (sc.scrollTop + sc.clientHeight) / zoom;
      const [a, b] = visibleRange(heights, top, bottom);
      visible.current = visibleRange(heights, top, bottom, 0);
      const slots = box.children;
      for (const i of [...mounted.current]) {
        if (i < a || i > b) {
          const s = slots[i] as HTMLElement | undefined;
          if (s) s.replaceChildren();
          mounted.current.delete(i);
          pending.current.delete(i);
        }
      }
      for (let i = a; i <= b; i++) {
        if (mounted.current.has(i)) continue;
        const s = slots[i] as HTMLElement | undefined;
        if (!s) continue;
        if (paint) {
          paint(s, i);
          drawHighlights(i, s);
        } else {
          const holder = document.createElement("div");
          s.replaceChildren(holder);
          pending.current.set(i, pageStepper(pages[i] as Page, holder, { zoom: 1, dpi: 96, registry }));
        }
        mounted.current.add(i);
      }
      drain(frameTime);
    },
    [heights, zoom, pages, paint, registry, drawHighlights, drain],
  );

  useEffect(() => {
    const sc = scroller.current;
    if (!sc) return;
    const ro = new ResizeObserver(() => setZoom(Math.min(1, Math.max(0.4, (sc.clientWidth - 24) / 794))));
    ro.observe(sc);
    return () => ro.disconnect();
  }, []);

  useEffect(() => {
    for (const i of mounted.current) (inner.current?.children[i] as HTMLElement | undefined)?.replaceChildren();
    mounted.current.clear();
    pending.current.clear();
    if (scroller.current) scroller.current.scrollTop = 0;
  }, [pages]);

  useEffect(
    () => () => {
      if (drainFrame.current) cancelAnimationFrame(drainFrame.current);
      drainFrame.current = 0;
    },
    [],
  );

  useEffect(() => {
    update();
  }, [update]);

  useEffect(() => {
    const box = inner.current;
    if (!box) return;
    for (const i of mounted.current) if (!pending.current.has(i)) drawHighlights(i, box.children[i] as HTMLElement);
  }, [drawHighlights]);

  const onScroll = () => {
    if (frame.current) return;
    frame.current = requestAnimationFrame((t) => {
      frame.current = 0;
      update(t);
    });
  };

  useImperativeHandle(ref, () => ({
    scrollToPt(pageIndex, yPt) {
      const sc = scroller.current;
      if (!sc) return;
      const before = heights.slice(0, pageIndex).reduce((x, y) => x + y, 0);
      sc.scrollTo({ top: Math.max(0, (before + yPt * PX) * zoom - 80), behavior: "smooth" });
    },
  }));

  const mouseUp = (e: React.MouseEvent) => {
    if (!onPageMouseUp) return;
    const pageEl = (e.target as HTMLElement).closest(".sd-page") as HTMLElement | null;
    const slot = (e.target as HTMLElement).closest("[data-page-slot]") as HTMLElement | null;
    if (!pageEl || !slot) return;
    const i = Number(slot.dataset.pageSlot) - 1;
    const r = pageEl.getBoundingClientRect();
    const g = pages[i].geometry;
    onPageMouseUp({ pageIndex: i, xPt: ((e.clientX - r.left) / r.width) * g.pageWidthPt, yPt: ((e.clientY - r.top) / r.height) * g.pageHeightPt });
  };

  return (
    <div ref={scroller} className="paged-doc" style={{ height, overflow: "auto", background: "#e4e4e4" }} onScroll={onScroll} onMouseUp={mouseUp}>
      {/* A scale leaves the layout's height as it was: the sizer gives the scroller the scaled height, so
          the view ends at the last page instead of running on into blank space the size of what the
          scale took away. */}
      <div style={zoom === 1 ? undefined : { height: (PAD_TOP + heights.reduce((a, b) => a + b, 0)) * zoom, overflow: "hidden" }}>
        <div ref={inner} style={zoom === 1 ? { paddingTop: PAD_TOP } : { transform: `scale(${zoom})`, transformOrigin: "top center", paddingTop: PAD_TOP }}>
          {pages.map((p, i) => (
            // Centred by the slot, not by the page's auto margins: a page wider than the view (an A4 page in
            // a narrow pane, before the scale) then overflows both sides alike, and the scale about the
            // centre brings it back to the middle instead of leaving it off to the right.
            <div key={i} data-page-slot={i + 1} style={{ height: heights[i], position: "relative", display: "flex", justifyContent: "center" }} />
          ))}
        </div>
      </div>
    </div>
  );
});
