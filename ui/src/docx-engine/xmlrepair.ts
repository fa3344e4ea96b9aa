// Repair of XML parts that Word and other writers leave with characters XML
// forbids (control characters, stray surrogates, references to them). Vertical
// tabs and form feeds inside text keep their meaning as line and page breaks.
import { engineHost, type EngineHost } from "./host";

const FORBIDDEN = /[^\t\n\r\x20-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu;
const REF = /&#(?:[xX]([0-9a-fA-F]+)|([0-9]+));/g;

function refTarget(hex: string | undefined, dec: string | undefined): number {
  const n = hex !== undefined ? parseInt(hex, 16) : parseInt(dec ?? "", 10);
  return Number.isFinite(n) ? n : -1;
}

function allowedTarget(n: number): boolean {
  return (
    n === 9 || n === 10 || n === 13 || (n >= 0x20 && n <= 0xd7ff) || (n >= 0xe000 && n <= 0xfffd) || (n >= 0x10000 && n <= 0x10ffff)
  );
}

function needsBytes(b: Uint8Array): boolean {
  for (let i = 0; i < b.length; i++) {
    const c = b[i];
    if (c < 0x20 && c !== 9 && c !== 10 && c !== 13) return true;
    if (c === 0x26 && b[i + 1] === 0x23) return true;
    if (c === 0xef && b[i + 1] === 0xbf && (b[i + 2] === 0xbe || b[i + 2] === 0xbf)) return true;
    if (c === 0xed && b[i + 1] >= 0xa0 && b[i + 1] <= 0xbf) return true;
  }
  return false;
}

function hasBadRef(text: string): boolean {
  REF.lastIndex = 0;
  for (let m = REF.exec(text); m; m = REF.exec(text)) if (!allowedTarget(refTarget(m[1], m[2]))) return true;
  return false;
}

function hasForbidden(text: string): boolean {
  FORBIDDEN.lastIndex = 0;
  return FORBIDDEN.test(text);
}

function stripBad(text: string): string {
  return text
    .replace(REF, (all, h, d) => (allowedTarget(refTarget(h, d)) ? all : ""))
    .replace(FORBIDDEN, "");
}

const TEXT_ELEMENT = /<w:(t|delText)(\s[^>]*)?>([\s\S]*?)<\/w:\1\s*>/g;

function repairTextElement(all: string, tag: string, attrs: string | undefined, body: string): string {
  if (!hasBadRef(body) && !hasForbidden(body)) return all;
  const raw = body.replace(REF, (m, h, d) => {
    const n = refTarget(h, d);
    if (allowedTarget(n)) return m;
    if (n === 0x0b) return "\u000b";
    if (n === 0x0c) return "\u000c";
    return "";
  });
  const a = attrs ?? "";
  const withSpace = /\sxml:space\s*=/.test(a) ? a : `${a} xml:space="preserve"`;
  let out = "";
  for (const piece of raw.split(/([\u000b\u000c])/)) {
    if (piece === "\u000b") out += "<w:br/>";
    else if (piece === "\u000c") out += '<w:br w:type="page"/>';
    else {
      const clean = piece.replace(FORBIDDEN, "");
      if (clean) out += `<w:${tag}${withSpace}>${clean}</w:${tag}>`;
    }
  }
  return out;
}

const enc = new TextEncoder();

// The member repaired, or the same bytes when it needed nothing or still does not parse.
export function repairXmlPart(bytes: Uint8Array, host: EngineHost = engineHost()): Uint8Array {
  if (!needsBytes(bytes)) return bytes;
  const text = new TextDecoder("utf-8").decode(bytes);
  if (!hasForbidden(text) && !hasBadRef(text)) return bytes;
  const fixed = stripBad(text.replace(TEXT_ELEMENT, repairTextElement));
  if (!host.parseXml(stripProlog(fixed))) return bytes;
  return enc.encode(fixed);
}

export function repairPackage(pkg: Map<string, Uint8Array>, host: EngineHost = engineHost()): void {
  for (const [name, b] of pkg) {
    if (!/\.(xml|rels)$/i.test(name)) continue;
    const r = repairXmlPart(b, host);
    if (r !== b) pkg.set(name, r);
  }
}

// Strips a byte-order mark and the XML declaration.
export function stripProlog(text: string): string {
  let t = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  t = t.replace(/^\s*<\?xml[^>]*\?>/, "");
  return t;
}
