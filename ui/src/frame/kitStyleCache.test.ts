import { describe, expect, it } from "vitest";
import { styleCache, type StyleInjection } from "./kitStyleCache";

// A stand-in for the kit's injection: one element per mark and key in each container, with the
// attribute, text, nonce and connection the cache looks at.
class FakeStyle {
  attrs = new Map<string, string>();
  isConnected = true;
  nonce = "";
  text = "";
  getAttribute(name: string) {
    return this.attrs.get(name) ?? null;
  }
}

function fakeKit() {
  const nodes = new Map<string, FakeStyle>();
  let calls = 0;
  const where = (o: { attachTo?: unknown; mark?: string }) => `${o.attachTo === undefined ? "head" : (o.attachTo as { id: string }).id}|${o.mark ?? ""}`;
  const mark = (o: { mark?: string }) => (o.mark ? `data-${o.mark}` : "rc-util-key");
  const base: StyleInjection = {
    updateCSS(css, key, o = {}) {
      calls += 1;
      const id = `${where(o)}|${key}`;
      let n = nodes.get(id);
      if (!n || !n.isConnected) nodes.set(id, (n = new FakeStyle()));
      n.attrs.set(mark(o), key);
      n.text = css;
      if (o.csp?.nonce) n.nonce = o.csp.nonce;
      return n as unknown as HTMLElement;
    },
    removeCSS(key, o = {}) {
      const id = `${where(o)}|${key}`;
      const n = nodes.get(id);
      if (n) n.isConnected = false;
      nodes.delete(id);
    },
  };
  const head = { id: "head" } as unknown as Element;
  return { cache: styleCache(base, () => head), calls: () => calls, nodes };
}

const other = { id: "other" } as unknown as Element;

describe("the kit's style cache", () => {
  // Each case: what happens between a first update of key "k" with "a{}" and a second update.
  const cases: Array<[string, (k: ReturnType<typeof fakeKit>, first: FakeStyle) => void, [string, string, object], boolean]> = [
    ["the same text again is answered from the cache", () => undefined, ["a{}", "k", {}], false],
    ["a new text goes to the kit", () => undefined, ["b{}", "k", {}], true],
    ["another key goes to the kit", () => undefined, ["a{}", "j", {}], true],
    ["another mark is another element", () => undefined, ["a{}", "k", { mark: "css-hash" }], true],
    ["another container is another element", () => undefined, ["a{}", "k", { attachTo: other }], true],
    ["an element taken out of the page is put in again", (_k, first) => void (first.isConnected = false), ["a{}", "k", {}], true],
    ["an element given another key is not taken for this one", (_k, first) => first.attrs.set("rc-util-key", "x"), ["a{}", "k", {}], true],
    ["a removed style is put in again", (k) => k.cache.removeCSS("k"), ["a{}", "k", {}], true],
    ["a nonce the element lacks goes to the kit", () => undefined, ["a{}", "k", { csp: { nonce: "n1" } }], true],
  ];
  it.each(cases)("%s", (_name, between, [css, key, option], toKit) => {
    const k = fakeKit();
    const first = k.cache.updateCSS("a{}", "k") as unknown as FakeStyle;
    expect(k.calls()).toBe(1);
    between(k, first);
    const second = k.cache.updateCSS(css, key, option) as unknown as FakeStyle;
    expect(k.calls()).toBe(toKit ? 2 : 1);
    expect(second.text).toBe(css);
    expect(second.getAttribute(option && "mark" in option ? "data-css-hash" : "rc-util-key")).toBe(key);
    if (!toKit) expect(second).toBe(first);
  });

  it("after going to the kit, the new text is what the cache answers with", () => {
    const k = fakeKit();
    k.cache.updateCSS("a{}", "k");
    const b = k.cache.updateCSS("b{}", "k");
    expect(k.cache.updateCSS("b{}", "k")).toBe(b);
    expect(k.calls()).toBe(2);
    // Back to the first text: the element holds "b{}" now, so this must reach the kit.
    expect((k.cache.updateCSS("a{}", "k") as unknown as FakeStyle).text).toBe("a{}");
    expect(k.calls()).toBe(3);
  });
});
