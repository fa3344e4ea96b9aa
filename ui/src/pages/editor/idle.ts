// Background work of the editor (laying out and measuring far blocks, preparing the HTML of a
// loaded body) runs only while the writer is not typing or scrolling, so no slice of it ever sits
// between a key and its paint.
let lastInput = 0;
if (typeof window !== "undefined") {
  const seen = () => {
    lastInput = performance.now();
  };
  for (const t of ["keydown", "beforeinput", "pointerdown", "wheel"]) window.addEventListener(t, seen, { capture: true, passive: true });
}

/**
 * Counts from now as input: a body just loaded is about to be read and worked on, and the passes
 * over all of it (gaps of the tail, page-mark slices, its HTML) wait until the window has shown it
 * and the writer has paused, as after a key.
 */
export function holdBackground() {
  lastInput = performance.now();
}

export type IdleWindow = Window & { requestIdleCallback?: (f: () => void, o?: { timeout: number }) => number; cancelIdleCallback?: (id: number) => void };

/** Runs `fn` once there has been no input for `quiet` ms (in the browser's idle time where it has one); returns a canceller. */
export function whenQuiet(fn: () => void, quiet = 400): () => void {
  const w = window as IdleWindow;
  let timer: number | null = null;
  let idle: number | null = null;
  const check = () => {
    timer = null;
    const since = performance.now() - lastInput;
    if (since < quiet) timer = window.setTimeout(check, quiet - since);
    else if (w.requestIdleCallback) idle = w.requestIdleCallback(() => {
      idle = null;
      if (performance.now() - lastInput < quiet) check();
      else fn();
    }, { timeout: 1000 });
    else fn();
  };
  timer = window.setTimeout(check, Math.max(0, quiet - (performance.now() - lastInput)));
  return () => {
    if (timer !== null) window.clearTimeout(timer);
    if (idle !== null) w.cancelIdleCallback?.(idle);
    timer = null;
    idle = null;
  };
}
