import { useSyncExternalStore } from "react";

/** Below this window width (logical pixels) the frame folds its side bar to icons and the pages with
 * columns side by side (the editor, the parse review) stack them at full width. The window's own
 * minimum is 900 x 660: there, three columns would leave about 150 px to each side column. */
export const NARROW_WINDOW = 1200;

const query = `(max-width: ${NARROW_WINDOW - 0.02}px)`;

function subscribe(changed: () => void): () => void {
  if (typeof window === "undefined" || !window.matchMedia) return () => {};
  const m = window.matchMedia(query);
  m.addEventListener("change", changed);
  return () => m.removeEventListener("change", changed);
}

function narrowNow(): boolean {
  return typeof window !== "undefined" && !!window.matchMedia?.(query).matches;
}

/** True while the window is narrower than `NARROW_WINDOW`; follows every resize. */
export function useNarrowWindow(): boolean {
  return useSyncExternalStore(subscribe, narrowNow, () => false);
}
