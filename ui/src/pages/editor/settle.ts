// WebKit lays out every skipped block of a body (`content-visibility`) when the first geometry read
// after a change is of one of those blocks: 2-3 s on a 600-page body, against half a second for the
// same layout asked for through the surface, after which the blocks read back at once. So a pass
// that reads the body's top-level blocks asks the surface first.

interface Surface {
  readonly children: ArrayLike<{ getBoundingClientRect(): { top: number; bottom: number } }>;
  getBoundingClientRect(): { top: number; bottom: number };
}

/** Brings the layout up to date through the surface itself; returns its box. */
export function settle(surface: Pick<Surface, "getBoundingClientRect">) {
  return surface.getBoundingClientRect();
}

/** The box of each top-level block of `surface`, read after the layout is settled through the surface. */
export function blockBoxes(surface: Surface): (i: number) => { top: number; bottom: number } {
  settle(surface);
  const kids = surface.children;
  return (i) => kids[i].getBoundingClientRect();
}

// One range for every reading of an element's contents: each live range of the page is updated by
// the browser on every change of the page until it is collected, and the body's blocks are read
// thousands of times.
let contentsRange: Range | null = null;

/** `read` of a range over `el`'s contents; the range is let go after, so it holds no node of the page. */
export function readContents<T>(el: Node, read: (range: Range) => T): T {
  const range = (contentsRange ??= document.createRange());
  range.selectNodeContents(el);
  try {
    return read(range);
  } finally {
    range.setStart(document, 0);
    range.collapse(true);
  }
}
