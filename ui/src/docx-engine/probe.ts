// Automation only: lays out a given .docx with the loaded system fonts and
// answers per page its number, header and footer text, and lines with their y.
import { asBytes, describePages, loadDocxLayout } from "./docxLayout";

export async function probeDocx(bytes: unknown) {
  const l = await loadDocxLayout(asBytes(bytes), { splitRowsInPage: true });
  return { pages: describePages(l.pages), dropped: l.dropped, fonts: { loaded: l.fonts.loaded, failed: l.fonts.failed, trustworthy: l.fonts.metricsTrustworthy } };
}
