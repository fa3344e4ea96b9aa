// What a model is writing, as a reader sees it: a streamed chapter arrives as HTML (sometimes in a code
// fence), cut anywhere, even inside a tag; the progress shows its words, never its markup.

const ENTITIES: Record<string, string> = { nbsp: " ", lt: "<", gt: ">", amp: "&", quot: '"', apos: "'", "#39": "'" };
const BLOCK_END = /<\/(p|h[1-6]|li|tr|table|div|blockquote|section|ul|ol)\s*>|<br\s*\/?>/gi;

/** The plain text of streamed HTML, its last `max` characters (whole lines where it can). */
export function streamText(html: string, max = 400): string {
  const text = html
    .replace(/```[a-z]*\s*/gi, "")
    .replace(/<(script|style)\b[^>]*>[\s\S]*?(<\/\1\s*>|$)/gi, "")
    .replace(/<!--[\s\S]*?(-->|$)/g, "")
    .replace(BLOCK_END, "\n")
    .replace(/<\/?[a-z!][^>]*>/gi, "")
    // A tag the stream has not finished yet.
    .replace(/<\/?[a-z!][^>]*$/i, "")
    .replace(/&(nbsp|lt|gt|amp|quot|apos|#39);/g, (_m, k: string) => ENTITIES[k])
    .replace(/[ \t]+/g, " ")
    .replace(/ *\n[\s]*/g, "\n")
    .trim();
  const chars = [...text];
  if (chars.length <= max) return text;
  const tail = chars.slice(-max).join("");
  const nl = tail.indexOf("\n");
  return nl >= 0 && nl < tail.length - 1 ? tail.slice(nl + 1) : tail;
}
