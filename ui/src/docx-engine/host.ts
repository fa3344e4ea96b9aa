// The two things the engine takes from the page it runs in: an XML parser and a
// raw-DEFLATE stream. The browser page gives DOMParser and DecompressionStream;
// unit tests give the same engine a Node host.

export interface XmlNode {
  nodeType: number;
  nodeName: string;
  nodeValue: string | null;
  textContent: string | null;
  childNodes: ArrayLike<XmlNode>;
  attributes?: ArrayLike<{ name: string; value: string }> | null;
}

export interface EngineHost {
  // The root element of `text` parsed as XML, or null when it is unreadable.
  parseXml(text: string): XmlNode | null;
  // A fresh raw-DEFLATE decompression stream, or null when the page has none.
  inflateRawStream(): TransformStream<Uint8Array, Uint8Array> | null;
}

function rootOf(doc: { documentElement?: XmlNode | null } | null): XmlNode | null {
  const root = doc?.documentElement ?? null;
  if (!root) return null;
  if (root.nodeName.toLowerCase() === "html") return null;
  if (hasParseError(root, 0)) return null;
  return root;
}

function hasParseError(n: XmlNode, depth: number): boolean {
  if (depth > 4096) return true;
  if (n.nodeType === 1 && /(^|:)parsererror$/i.test(n.nodeName)) return true;
  const kids = n.childNodes;
  for (let i = 0; i < kids.length; i++) if (kids[i].nodeType === 1 && hasParseError(kids[i], depth + 1)) return true;
  return false;
}

export function browserHost(): EngineHost {
  return {
    parseXml(text) {
      if (typeof DOMParser === "undefined") return null;
      try {
        const doc = new DOMParser().parseFromString(text, "application/xml");
        return rootOf(doc as unknown as { documentElement: XmlNode | null });
      } catch {
        return null;
      }
    },
    inflateRawStream() {
      if (typeof DecompressionStream === "undefined") return null;
      try {
        return new DecompressionStream("deflate-raw" as CompressionFormat) as unknown as TransformStream<Uint8Array, Uint8Array>;
      } catch {
        return null;
      }
    },
  };
}

// Builds a host around a DOMParser-like constructor whose error callback marks
// the part unreadable (the xmldom package in tests).
export function hostWithParser(
  makeParser: (onError: () => void) => { parseFromString(text: string, type: string): unknown },
): EngineHost {
  const base = browserHost();
  return {
    parseXml(text) {
      let failed = false;
      try {
        const doc = makeParser(() => {
          failed = true;
        }).parseFromString(text, "application/xml");
        if (failed) return null;
        return rootOf(doc as { documentElement: XmlNode | null });
      } catch {
        return null;
      }
    },
    inflateRawStream: base.inflateRawStream,
  };
}

let current: EngineHost | null = null;

export function setEngineHost(h: EngineHost | null): void {
  current = h;
}

export function engineHost(): EngineHost {
  return current ?? (current = browserHost());
}
