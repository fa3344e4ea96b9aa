// Automation only: lays out a given .docx with the loaded system fonts and
// answers per page its number, header and footer text, and lines with their y;
// the pages are also drawn into a detached element to report what drawing made.
import { asBytes, describePages, loadDocxLayout } from "./docxLayout";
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
