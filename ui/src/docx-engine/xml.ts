// Element access by local name, ignoring prefixes.
import type { XmlNode } from "./host";

export type El = XmlNode;

export function nameIs(n: XmlNode, local: string): boolean {
  const q = n.nodeName;
  return q === local || q.endsWith(":" + local);
}

export function localName(n: XmlNode): string {
  const q = n.nodeName;
  const i = q.indexOf(":");
  return i < 0 ? q : q.slice(i + 1);
}

export function elements(n: XmlNode | null | undefined): El[] {
  const out: El[] = [];
  if (!n) return out;
  const kids = n.childNodes;
  for (let i = 0; i < kids.length; i++) if (kids[i].nodeType === 1) out.push(kids[i]);
  return out;
}

export function child(n: XmlNode | null | undefined, local: string): El | null {
  if (!n) return null;
  const kids = n.childNodes;
  for (let i = 0; i < kids.length; i++) if (kids[i].nodeType === 1 && nameIs(kids[i], local)) return kids[i];
  return null;
}

export function childrenNamed(n: XmlNode | null | undefined, local: string): El[] {
  return elements(n).filter((e) => nameIs(e, local));
}

// Depth-first in document order; bounded so a deep part cannot exhaust the stack.
export function descendant(n: XmlNode | null | undefined, local: string): El | null {
  if (!n) return null;
  const stack: XmlNode[] = [];
  const kids = elements(n);
  for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
  while (stack.length) {
    const e = stack.pop()!;
    if (nameIs(e, local)) return e;
    const k = elements(e);
    for (let i = k.length - 1; i >= 0; i--) stack.push(k[i]);
  }
  return null;
}

export function descendants(n: XmlNode | null | undefined, local: string): El[] {
  const out: El[] = [];
  if (!n) return out;
  const stack: XmlNode[] = [];
  const kids = elements(n);
  for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
  while (stack.length) {
    const e = stack.pop()!;
    if (nameIs(e, local)) out.push(e);
    const k = elements(e);
    for (let i = k.length - 1; i >= 0; i--) stack.push(k[i]);
  }
  return out;
}

export function attr(n: XmlNode | null | undefined, local: string): string | undefined {
  const a = n?.attributes;
  if (!a) return undefined;
  for (let i = 0; i < a.length; i++) {
    const q = a[i].name;
    if (q === local || q.endsWith(":" + local)) return a[i].value;
  }
  return undefined;
}

export function intAttr(n: XmlNode | null | undefined, local: string): number | undefined {
  const v = attr(n, local);
  if (v === undefined) return undefined;
  const x = parseInt(v, 10);
  return Number.isFinite(x) ? x : undefined;
}

export function onOff(n: XmlNode | null | undefined): boolean | undefined {
  if (!n) return undefined;
  const v = attr(n, "val");
  if (v === undefined) return true;
  return !(v === "false" || v === "0" || v === "off");
}

export function val(n: XmlNode | null | undefined): string | undefined {
  return attr(n, "val");
}

export function text(n: XmlNode | null | undefined): string {
  return n?.textContent ?? "";
}
