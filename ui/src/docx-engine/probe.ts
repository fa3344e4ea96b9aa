// Automation only: lays out a given .docx with the loaded system fonts and
// answers per page its number, header and footer text, and lines with their y;
// the pages are also drawn into a detached element to report what drawing made.
import { asBytes, describePages, layoutDocx, loadDocxLayout, loadSystemFonts } from "./docxLayout";
import { renderPages } from "./render";

export async function probeDocx(bytes: unknown) {
  try {
    const l = await loadDocxLayout(asBytes(bytes), { splitRowsInPage: true });
    const box = document.createElement("div");
    renderPages(l.pages, box, { registry: l.fonts.registry });
    const atoms = [...box.querySelectorAll<HTMLElement>(".sd-atom")];
    return {
      pages: describePages(l.pages),
      dropped: l.dropped,
      fonts: { loaded: l.fonts.loaded, failed: l.fonts.failed, trustworthy: l.fonts.metricsTrustworthy },
      drawn: {
        tags: [...new Set([...box.querySelectorAll("*")].map((e) => e.tagName.toLowerCase()))].sort(),
        texts: atoms.map((a) => a.textContent ?? ""),
        colors: atoms.map((a) => a.style.color),
      },
    };
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  }
}

// Automation only (benchmarks): the whole pipeline to the navigation index,
// then the first page drawn; times in milliseconds.
export async function benchDocx(bytes: unknown) {
  try {
    const b = asBytes(bytes);
    await loadSystemFonts();
    const phases: Record<string, number> = {};
    const t0 = performance.now();
    const l = await layoutDocx(b, await loadSystemFonts(), { splitRowsInPage: true, phases });
    const t1 = performance.now();
    const box = document.createElement("div");
    document.body.appendChild(box);
    renderPages(l.pages.slice(0, 1), box, { registry: l.fonts.registry });
    void box.getBoundingClientRect();
    const t2 = performance.now();
    box.remove();
    return { layoutMs: t1 - t0, firstPageMs: t2 - t1, phases, pages: l.pages.length, atoms: l.nav.flats.reduce((a, f) => a + f.atoms.length, 0) };
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  }
}

// Automation only (overlay pictures): draws one page at 96 dpi in the window's top-left corner.
export async function showDocxPage(bytes: unknown, index: number) {
  try {
    const l = await loadDocxLayout(asBytes(bytes), { splitRowsInPage: true });
    document.getElementById("vorla-page-shot")?.remove();
    const page = l.pages[index];
    if (!page) return { pages: l.pages.length };
    const box = document.createElement("div");
    box.id = "vorla-page-shot";
    Object.assign(box.style, { position: "fixed", left: "0", top: "0", zIndex: "2147483647", background: "#fff", width: `${(page.geometry.pageWidthPt * 96) / 72}px` });
    document.body.appendChild(box);
    renderPages([page], box, { registry: l.fonts.registry });
    const el = box.querySelector<HTMLElement>(".sd-page");
    if (el) el.style.margin = "0";
    // Where the layout put each body text atom and how wide, in pixels from the page's corner, to hold the drawing against.
    const atoms: { text: string; x: number; w: number }[] = [];
    for (const b of page.blocks) {
      if (b.kind !== "paragraph") continue;
      for (const { line } of b.lines)
        for (const a of line.atoms)
          if (!a.space && !a.image && a.text)
            atoms.push({ text: a.text, x: ((page.geometry.marginLeftPt + b.colLeftPt + line.startXPt + a.xPt - (a.shiftLeftPt ?? 0)) * 96) / 72, w: (a.widthPt * 96) / 72 });
    }
    return { pages: l.pages.length, atoms };
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  }
}
