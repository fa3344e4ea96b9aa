// The component kit's style injection, with a fast path for a style that is already in place.
//
// The kit calls `updateCSS` from every component it mounts, for each style that component uses,
// even when the style element was put in long before. Each such call lists the container's
// children, finds the element among them by its mark and reads its whole text back to compare it:
// over 400 reads of up to 50 KB each on the editor page's first drawing. Here an element put in or
// updated through this module is remembered with the text it holds, and the same text for the same
// key is answered with that element at once. Anything else goes to the kit's own code unchanged.
//
// The build points the kit's imports of "rc-util/es/Dom/dynamicCSS" here (vite.config.ts); this
// module itself reads the original.
import * as original from "rc-util/es/Dom/dynamicCSS";

type Options = NonNullable<Parameters<typeof original.updateCSS>[2]>;
type Container = Element | ShadowRoot;

/** What the cache needs of the kit's injection. */
export interface StyleInjection {
  updateCSS(css: string, key: string, option?: Options): HTMLElement;
  removeCSS(key: string, option?: Options): void;
}

/** The attribute that carries an element's key, as the kit names it. */
function markOf(option: Options): string {
  if (!option.mark) return "rc-util-key";
  return option.mark.startsWith("data-") ? option.mark : `data-${option.mark}`;
}

export function styleCache(base: StyleInjection, defaultContainer: () => Container | null): StyleInjection {
  const placed = new WeakMap<Container, Map<string, { node: HTMLElement; css: string }>>();
  const containerOf = (option: Options) => option.attachTo ?? defaultContainer();
  const entryKey = (key: string, option: Options) => `${markOf(option)}\u0000${key}`;

  // The element the last update of `key` left, if it still holds `css` in the page under that key.
  const inPlace = (css: string, key: string, option: Options): HTMLElement | null => {
    const container = containerOf(option);
    const hit = container && placed.get(container)?.get(entryKey(key, option));
    if (!hit || hit.css !== css || !hit.node.isConnected || hit.node.getAttribute(markOf(option)) !== key) return null;
    const nonce = option.csp?.nonce;
    return nonce && hit.node.nonce !== nonce ? null : hit.node;
  };

  return {
    updateCSS(css, key, option = {}) {
      const same = inPlace(css, key, option);
      if (same) return same;
      const node = base.updateCSS(css, key, option);
      const container = containerOf(option);
      if (container && node) {
        let m = placed.get(container);
        if (!m) placed.set(container, (m = new Map()));
        m.set(entryKey(key, option), { node, css });
      }
      return node;
    },
    removeCSS(key, option = {}) {
      const container = containerOf(option);
      if (container) placed.get(container)?.delete(entryKey(key, option));
      base.removeCSS(key, option);
    },
  };
}

const cached = styleCache(original, () => (typeof document === "undefined" ? null : (document.querySelector("head") ?? document.body)));

export const updateCSS = cached.updateCSS;
export const removeCSS = cached.removeCSS;
export const injectCSS = original.injectCSS;
export const clearContainerCache = original.clearContainerCache;
