// Identity-card numbers as shown and as reported: never in the clear outside the form.

/** An identity-card number as shown: "—" when empty, short values as they are, else 4 + 8 stars + 4. */
export function maskIdCard(v: string | null | undefined): string {
  const s = v ?? "";
  if (!s) return "—";
  const chars = Array.from(s);
  if (chars.length < 8) return s;
  return `${chars.slice(0, 4).join("")}********${chars.slice(-4).join("")}`;
}

/**
 * Text with every identity-card-like number (15 digits, or 17 digits and a final
 * digit or X, not glued to other letters or digits) masked, for anything that
 * leaves the page as a report.
 */
export function scrubIdNumbers(text: string): string {
  return text.replace(/(?<![0-9A-Za-z])(\d{17}[\dXx]|\d{15})(?![0-9A-Za-z])/g, (m) => maskIdCard(m));
}
