// Font metrics and the registry that picks a font for every character.
import type { FontRecord } from "./sfnt";

export class FontMetrics {
  private cache = new Map<number, number>();
  constructor(readonly font: FontRecord) {}
  glyphId(cp: number): number {
    let g = this.cache.get(cp);
    if (g === undefined) {
      try {
        g = this.font.glyphIdForCodepoint(cp);
      } catch {
        g = 0;
      }
      this.cache.set(cp, g);
    }
    return g;
  }
  hasGlyph(cp: number): boolean {
    return this.glyphId(cp) !== 0;
  }
  advanceWidthPt(cp: number, size: number): number {
    return (this.font.advanceWidth(this.glyphId(cp)) * size) / this.font.unitsPerEm;
  }
  ascentPt(size: number): number {
    return (this.font.ascender * size) / this.font.unitsPerEm;
  }
  descentPt(size: number): number {
    return (this.font.descender * size) / this.font.unitsPerEm;
  }
  lineGapPt(size: number): number {
    return (this.font.lineGap * size) / this.font.unitsPerEm;
  }
  winAscentPt(size: number): number {
    return (this.font.winAscent * size) / this.font.unitsPerEm;
  }
  winDescentPt(size: number): number {
    return (-this.font.winDescent * size) / this.font.unitsPerEm;
  }
}

export function normalizeFontName(name: string): string {
  return name.trim().replace(/^['"]+|['"]+$/g, "").toLowerCase().replace(/\s+/g, " ");
}

const BUILTIN_ALIASES: [string, string][] = [
  ["宋体", "simsun"],
  ["新宋体", "nsimsun"],
  ["仿宋", "fangsong"],
  ["仿宋_gb2312", "fangsong"],
  ["楷体", "kaiti"],
  ["楷体_gb2312", "kaiti"],
  ["黑体", "simhei"],
  ["微软雅黑", "microsoft yahei"],
  ["msyh", "microsoft yahei"],
  ["微软雅黑 light", "microsoft yahei light"],
  ["等线", "dengxian"],
  ["华文宋体", "simsun"],
  ["宋体-简", "simsun"],
  ["华文中宋", "simsun"],
  ["stsong", "simsun"],
  ["华文黑体", "simhei"],
  ["stheiti", "simhei"],
  ["华文楷体", "kaiti"],
  ["stkaiti", "kaiti"],
  ["华文仿宋", "fangsong"],
  ["stfangsong", "fangsong"],
  ["苹方", "pingfang sc"],
  ["苹方-简", "pingfang sc"],
  ["思源黑体", "source han sans sc"],
  ["思源宋体", "source han serif sc"],
];

export function isEastAsianScript(cp: number): boolean {
  return (
    (cp >= 0x1100 && cp <= 0x11ff) ||
    (cp >= 0x2e80 && cp <= 0x2fdf) ||
    (cp >= 0x2ff0 && cp <= 0x2fff) ||
    (cp >= 0x3000 && cp <= 0x33ff) ||
    (cp >= 0x3400 && cp <= 0x4dbf) ||
    (cp >= 0x4e00 && cp <= 0x9fff) ||
    (cp >= 0xa000 && cp <= 0xa4cf) ||
    (cp >= 0xac00 && cp <= 0xd7af) ||
    (cp >= 0xf900 && cp <= 0xfaff) ||
    (cp >= 0xfe30 && cp <= 0xfe4f) ||
    (cp >= 0xff00 && cp <= 0xffef) ||
    (cp >= 0x20000 && cp <= 0x2fa1f)
  );
}

export function isMixedCjk(cp: number): boolean {
  return (
    (cp >= 0x4e00 && cp <= 0x9fff) ||
    (cp >= 0x3400 && cp <= 0x4dbf) ||
    (cp >= 0x3040 && cp <= 0x30ff) ||
    (cp >= 0xac00 && cp <= 0xd7a3) ||
    (cp >= 0x3105 && cp <= 0x312f) ||
    (cp >= 0xf900 && cp <= 0xfaff) ||
    (cp >= 0x20000 && cp <= 0x2fa1f)
  );
}

function cjkLookingChar(cp: number): boolean {
  return (
    (cp >= 0x2e80 && cp <= 0x2fdf) ||
    (cp >= 0x3040 && cp <= 0x30ff) ||
    (cp >= 0x3400 && cp <= 0x4dbf) ||
    (cp >= 0x4e00 && cp <= 0x9fff) ||
    (cp >= 0xac00 && cp <= 0xd7af) ||
    (cp >= 0xf900 && cp <= 0xfaff) ||
    (cp >= 0x20000 && cp <= 0x2fa1f)
  );
}

const cjkNameCache = new Map<string, boolean>();
export function looksCjk(name: string): boolean {
  let v = cjkNameCache.get(name);
  if (v === undefined) {
    v = [...name].some((c) => cjkLookingChar(c.codePointAt(0)!));
    cjkNameCache.set(name, v);
  }
  return v;
}

export class FontRegistry {
  byName = new Map<string, FontMetrics>();
  aliases = new Map<string, string>(BUILTIN_ALIASES);
  displayName = new Map<string, string>();
  cjkChain: string[] = [];
  latinChain: string[] = [];
  // The private family under which the window holds the very face a name was measured with.
  face = new Map<string, string>();

  register(name: string, metrics: FontMetrics, opts: { aliases?: string[]; fallbackFor?: "cjk" | "latin" | string[]; face?: string } = {}): void {
    const n = normalizeFontName(name);
    this.byName.set(n, metrics);
    this.displayName.set(n, name.trim());
    if (opts.face) this.face.set(n, opts.face);
    else this.face.delete(n);
    for (const a of opts.aliases ?? []) this.aliases.set(normalizeFontName(a), n);
    const chain = opts.fallbackFor === "cjk" ? this.cjkChain : this.latinChain;
    if (!chain.includes(n)) chain.push(n);
  }

  canonOf(n: string): string {
    return this.byName.has(n) ? n : this.aliases.get(n) ?? n;
  }

  resolveNameForCodepoint(family: string, cp: number): string | undefined {
    const fam = normalizeFontName(family);
    const canon = this.canonOf(fam);
    const own = this.byName.get(canon);
    if (own && own.hasGlyph(cp)) return canon;
    const cjkFirst = (!own && (looksCjk(fam) || looksCjk(canon))) || isEastAsianScript(cp);
    const chains = cjkFirst ? [this.cjkChain, this.latinChain] : [this.latinChain, this.cjkChain];
    for (const chain of chains) for (const n of chain) if (this.byName.get(n)?.hasGlyph(cp)) return n;
    if (own) return canon;
    const first = this.byName.keys().next();
    return first.done ? undefined : first.value;
  }

  resolveForCodepoint(family: string, cp: number): FontMetrics | undefined {
    const n = this.resolveNameForCodepoint(family, cp);
    return n === undefined ? undefined : this.byName.get(n);
  }

  cssFamily(family: string, text?: string): string {
    const canon = this.canonOf(normalizeFontName(family));
    if (this.byName.has(canon)) return this.displayName.get(canon) ?? family;
    if (text) {
      const cp = text.codePointAt(0);
      if (cp !== undefined) {
        const n = this.resolveNameForCodepoint(family, cp);
        if (n) return this.displayName.get(n) ?? family;
      }
    }
    return family;
  }

  // The families to draw `text` with, first choice first: the face the layout measured its first character
  // with and the name's own face, as the window holds them, then the name as the system knows it.
  cssFamilies(family: string, text?: string): string[] {
    const out: string[] = [];
    const add = (n: string | undefined) => {
      const f = n === undefined ? undefined : this.face.get(n);
      if (f && !out.includes(f)) out.push(f);
    };
    const cp = text?.codePointAt(0);
    if (cp !== undefined) add(this.resolveNameForCodepoint(family, cp));
    add(this.canonOf(normalizeFontName(family)));
    const named = this.cssFamily(family, text);
    if (!out.includes(named)) out.push(named);
    return out;
  }
}
