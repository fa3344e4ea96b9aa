// The schema's HTML parser with its tag rules indexed by element name. ProseMirror's parser tries
// every tag rule on every element in turn, one `Element.matches` call each: a 600-page body has some
// 10,000 elements and the schema 33 tag rules, so a load made 230,000 such calls (~150 ms of the
// parse). Here an element is tried only against the rules whose selector can match its name (and
// those that may match any name), in the same order, so every element gets the rule it got before.
import { Extension } from "@tiptap/core";
import { DOMParser as PMDOMParser, type ParseRule, type Schema, type TagParseRule } from "@tiptap/pm/model";

const XHTML = "http://www.w3.org/1999/xhtml";

/**
 * The element name a selector is bound to, lower-cased; null where it may match elements of more
 * than one name (a list, a combinator, a universal or attribute-only selector).
 */
export function selectorName(selector: string): string | null {
  // A plain name, then nothing or the rest of the compound (attributes, classes, ids, pseudo-classes).
  const m = /^([a-zA-Z][a-zA-Z0-9-]*)(?=$|[[.#:])/.exec(selector);
  if (!m) return null;
  // Anything past the compound (a list or a combinator) may end in an element of another name;
  // inside attribute brackets such characters are part of a value.
  const rest = selector.slice(m[1].length).replace(/\[[^\]]*\]/g, "");
  if (/[\s,>+~|\\]/.test(rest)) return null;
  return m[1].toLowerCase();
}

/** For each element name, the indexes of the rules that may match it, in rule order; `other` for any other name. */
export class RuleIndex {
  private readonly named = new Map<string, number[]>();
  private readonly anyName: number[] = [];
  private readonly merged = new Map<string, readonly number[]>();

  constructor(selectors: readonly string[]) {
    selectors.forEach((s, i) => {
      const name = selectorName(s);
      if (name === null) this.anyName.push(i);
      else {
        let list = this.named.get(name);
        if (!list) this.named.set(name, (list = []));
        list.push(i);
      }
    });
  }

  /** The rules to try on an element named `name` (lower case), in rule order. */
  candidates(name: string): readonly number[] {
    let out = this.merged.get(name);
    if (!out) {
      const own = this.named.get(name) ?? [];
      out = [...own, ...this.anyName].sort((a, b) => a - b);
      this.merged.set(name, out);
    }
    return out;
  }
}

type ParseContextLike = { matchesContext(context: string): boolean };
type Internal = { tags: TagParseRule[]; matchTag(dom: Node, context: ParseContextLike, after?: TagParseRule): TagParseRule | undefined };

export class IndexedDOMParser extends PMDOMParser {
  private readonly index: RuleIndex;

  constructor(schema: Schema, rules: readonly ParseRule[]) {
    super(schema, rules);
    this.index = new RuleIndex((this as unknown as Internal).tags.map((r) => r.tag));
  }

  /** As the editor's own, trying only the rules that may match `dom`'s name. */
  matchTag(dom: Node, context: ParseContextLike, after?: TagParseRule): TagParseRule | undefined {
    const el = dom as Element;
    const tags = (this as unknown as Internal).tags;
    if (el.namespaceURI !== XHTML || typeof el.localName !== "string") {
      return (PMDOMParser.prototype as unknown as Internal).matchTag.call(this, dom, context, after);
    }
    const start = after ? tags.indexOf(after) + 1 : 0;
    for (const i of this.index.candidates(el.localName.toLowerCase())) {
      if (i < start) continue;
      const rule = tags[i];
      if (el.matches(rule.tag) && (rule.namespace === undefined || el.namespaceURI == rule.namespace) && (!rule.context || context.matchesContext(rule.context))) {
        if (rule.getAttrs) {
          const result = rule.getAttrs(el as HTMLElement);
          if (result === false) continue;
          rule.attrs = result || undefined;
        }
        return rule;
      }
    }
    return undefined;
  }
}

/** Makes the indexed parser the one every parse in `schema` uses (content set, pasted, loaded). */
export function installIndexedParser(schema: Schema) {
  const cached = schema.cached as { domParser?: PMDOMParser };
  if (cached.domParser instanceof IndexedDOMParser) return;
  // The schema's own rules, as the editor's parser gathers them.
  cached.domParser = new IndexedDOMParser(schema, PMDOMParser.fromSchema(schema).rules);
}

export const IndexedParse = Extension.create({
  name: "indexedParse",
  onBeforeCreate() {
    installIndexedParser(this.editor.schema);
  },
});
