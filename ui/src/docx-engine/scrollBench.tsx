// Automation only (benchmarks): mounts the paged view of a .docx over the
// window and scrolls it from top to bottom, one step a frame; answers the
// intervals between frames, the view's own script a frame and the most pages
// mounted at once, beside the same scroller scrolled empty.
import { createRoot } from "react-dom/client";
import { asBytes, loadDocxLayout } from "./docxLayout";
import { PagedDocument } from "./PagedDocument";
import { renderPages } from "./render";
import type { FontRegistry } from "./fonts";
import type { Page } from "./paginate";

const nextFrame = () => new Promise<number>((r) => requestAnimationFrame(r));

function quantile(xs: number[], q: number): number | null {
  if (!xs.length) return null;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

function countElements(page: Page, registry: FontRegistry): number {
  const box = document.createElement("div");
  renderPages([page], box, { registry });
  return box.querySelectorAll("*").length;
}

export async function scrollBenchDocx(bytes: unknown, stepPx = 500) {
  const host = document.createElement("div");
  Object.assign(host.style, { position: "fixed", inset: "0", zIndex: "2147483647", background: "#fff" });
  const root = createRoot(host);
  try {
    const l = await loadDocxLayout(asBytes(bytes), { splitRowsInPage: true });
    document.body.appendChild(host);
    root.render(<PagedDocument pages={l.pages} registry={l.fonts.registry} height="100vh" />);
    let sc: HTMLElement | null = null;
    for (let i = 0; i < 200 && !sc; i++) {
      await nextFrame();
      sc = host.querySelector<HTMLElement>(".paged-doc");
    }
    if (!sc) return { error: "the paged view did not mount" };
    for (let i = 0; i < 5; i++) await nextFrame();
    const frames: number[] = [];
    // The view's own script a frame: its frame callbacks (mounting pages, drawing them a block at a time),
    // summed per frame time.
    const script = new Map<number, number>();
    const raf = window.requestAnimationFrame;
    window.requestAnimationFrame = (cb) =>
      raf.call(window, (t) => {
        const t0 = performance.now();
        try {
          cb(t);
        } finally {
          script.set(t, (script.get(t) ?? 0) + performance.now() - t0);
        }
      });
    let maxMounted = 0;
    let last = await nextFrame();
    const start = last;
    try {
      // Bounded: a view that never reaches its end still stops.
      while (sc.scrollTop + sc.clientHeight < sc.scrollHeight - 1 && frames.length < 50_000) {
        sc.scrollTop += stepPx;
        const t = await nextFrame();
        frames.push(t - last);
        last = t;
        maxMounted = Math.max(maxMounted, host.querySelectorAll(".sd-page").length);
      }
    } finally {
      window.requestAnimationFrame = raf;
    }
    // What one page costs, apart from scrolling: building its elements (script), then their style and layout.
    const build: number[] = [];
    const place: number[] = [];
    const probe = document.createElement("div");
    Object.assign(probe.style, { position: "absolute", left: "0", top: "0" });
    host.appendChild(probe);
    for (let i = 0; i < l.pages.length; i += Math.max(1, Math.floor(l.pages.length / 40))) {
      const box = document.createElement("div");
      const t0 = performance.now();
      renderPages([l.pages[i]], box, { registry: l.fonts.registry });
      const t1 = performance.now();
      probe.replaceChildren(box);
      void box.getBoundingClientRect().height;
      build.push(t1 - t0);
      place.push(performance.now() - t1);
    }
    probe.remove();
    // The same scroller with nothing in it, scrolled the same way: what the browser's repaint of the area
    // costs by itself, so that the figures above read against it.
    root.render(<div className="scroll-bench-blank" style={{ height: "100vh", overflow: "auto", background: "#f0f0f0" }}><div style={{ height: sc.scrollHeight }} /></div>);
    let blank: HTMLElement | null = null;
    for (let i = 0; i < 200 && !blank; i++) {
      await nextFrame();
      blank = host.querySelector<HTMLElement>(".scroll-bench-blank");
    }
    const blankFrames: number[] = [];
    if (blank) {
      let prev = await nextFrame();
      while (blank.scrollTop + blank.clientHeight < blank.scrollHeight - 1 && blankFrames.length < Math.min(frames.length, 600)) {
        blank.scrollTop += stepPx;
        const t = await nextFrame();
        blankFrames.push(t - prev);
        prev = t;
      }
    }
    // Twelve pages drawn whole beforehand and scrolled the same way: the repaint of drawn pages alone, with
    // nothing built or laid out while scrolling.
    const drawn = document.createElement("div");
    Object.assign(drawn.style, { position: "fixed", inset: "0", zIndex: "2147483647", overflow: "auto", background: "#e4e4e4" });
    const mid = Math.max(0, Math.floor(l.pages.length / 2) - 6);
    renderPages(l.pages.slice(mid, mid + 12), drawn, { registry: l.fonts.registry });
    document.body.appendChild(drawn);
    void drawn.getBoundingClientRect();
    const drawnFrames: number[] = [];
    {
      let prev = await nextFrame();
      while (drawn.scrollTop + drawn.clientHeight < drawn.scrollHeight - 1 && drawnFrames.length < 600) {
        drawn.scrollTop += stepPx;
        const t = await nextFrame();
        drawnFrames.push(t - prev);
        prev = t;
      }
    }
    drawn.remove();
    return {
      drawnP50Ms: quantile(drawnFrames, 0.5),
      drawnP95Ms: quantile(drawnFrames, 0.95),
      blankP50Ms: quantile(blankFrames, 0.5),
      blankP95Ms: quantile(blankFrames, 0.95),
      pageBuildP50Ms: quantile(build, 0.5),
      pageLayoutP50Ms: quantile(place, 0.5),
      pageElements: l.pages.length ? Math.round(countElements(l.pages[Math.floor(l.pages.length / 2)], l.fonts.registry)) : 0,
      pages: l.pages.length,
      frames: frames.length,
      totalMs: last - start,
      p50Ms: quantile(frames, 0.5),
      p95Ms: quantile(frames, 0.95),
      scriptP50Ms: quantile([...script.values()], 0.5),
      scriptP95Ms: quantile([...script.values()], 0.95),
      maxMs: frames.length ? Math.max(...frames) : null,
      over25Ms: frames.filter((f) => f > 25).length,
      maxMountedPages: maxMounted,
      heap: (performance as unknown as { memory?: { usedJSHeapSize?: number } }).memory?.usedJSHeapSize ?? null,
    };
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  } finally {
    root.unmount();
    host.remove();
  }
}
