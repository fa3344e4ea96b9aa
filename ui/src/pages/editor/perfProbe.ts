// Timings of the editor's own stages for the editor bench, read from the window. Off unless a
// script of the automated window sets `window.__vorlaPerfProbe = true` before the page opens, so
// an ordinary session never wraps anything or keeps a single figure.
import type { Editor } from "@tiptap/core";
import { DOMParser as PMDOMParser } from "@tiptap/pm/model";
import { EditorState } from "@tiptap/pm/state";
import { bridge } from "../../api/client";

interface ProbeStore {
  /** Durations in ms, by stage name, in the order they were taken. */
  spans: Record<string, number[]>;
  /** Points in time (performance.now()) by name: the first one only. */
  points: Record<string, number>;
  /** Renders of the named components. */
  renders: Record<string, number>;
  /** The latest span of each name: its start and end. */
  last: Record<string, [number, number]>;
}

type ProbeWindow = Window & { __vorlaPerfProbe?: boolean; __vorlaPerf?: ProbeStore };

function store(): ProbeStore | null {
  if (typeof window === "undefined") return null;
  const w = window as ProbeWindow;
  if (w.__vorlaPerfProbe !== true || !bridge()?.automation) return null;
  w.__vorlaPerf ??= { spans: {}, points: {}, renders: {}, last: {} };
  return w.__vorlaPerf;
}

/** True while the bench asks for timings. */
export function probing(): boolean {
  return store() !== null;
}

export function span(name: string, ms: number) {
  const s = store();
  if (!s) return;
  (s.spans[name] ??= []).push(ms);
  const end = performance.now();
  s.last[name] = [end - ms, end];
}

/** The first time `name` was reached. */
export function point(name: string) {
  const s = store();
  if (s && s.points[name] === undefined) s.points[name] = performance.now();
}

export function rendered(name: string) {
  const s = store();
  if (s) s.renders[name] = (s.renders[name] ?? 0) + 1;
}

/** `fn` timed as `name` when probing; just `fn` otherwise. */
export function timed<T>(name: string, fn: () => T): T {
  if (!probing()) return fn();
  const t = performance.now();
  try {
    return fn();
  } finally {
    span(name, performance.now() - t);
  }
}

/** Runs `fn` after the next frame has been painted. */
export function afterPaint(fn: () => void) {
  requestAnimationFrame(() => {
    const c = new MessageChannel();
    c.port1.onmessage = () => fn();
    c.port2.postMessage(0);
  });
}

type Fn = (...a: never[]) => unknown;
const wrappedTag = Symbol("probeWrapped");
function wrap<T extends object>(obj: T, key: keyof T & string, name: string) {
  const orig = obj[key] as unknown as Fn & { [wrappedTag]?: boolean };
  if (typeof orig !== "function" || orig[wrappedTag]) return;
  const w = function (this: unknown, ...args: never[]) {
    const t = performance.now();
    try {
      return orig.apply(this, args);
    } finally {
      span(name, performance.now() - t);
    }
  } as Fn & { [wrappedTag]?: boolean };
  w[wrappedTag] = true;
  (obj as Record<string, unknown>)[key] = w;
}

/**
 * Wraps the steps of an update of `editor` when probing: the HTML and schema parses of a new
 * body, each plugin's state `apply`, each `decorations` prop, `view.updateState` and each event's
 * listeners. Private fields of the state's configuration are reached on purpose: this runs only
 * for the bench.
 */
export function instrument(editor: Editor) {
  if (!probing()) return;
  wrap(PMDOMParser.prototype, "parse", "parse.schema");
  wrap(window.DOMParser.prototype, "parseFromString", "parse.html");
  wrap(EditorState.prototype, "apply", "state.apply");
  const view = editor.view;
  wrap(view, "updateState", "view.updateState");
  wrap(view, "dispatch", "view.dispatch");
  // The parts of a view update: the DOM of the changed blocks, the DOM selection, plugin views, scrolling.
  const inner = view as unknown as { docView: object; domSel: object; scrollToSelection: Fn; updatePluginViews: Fn };
  wrap(inner.docView as { update: Fn }, "update", "view.docUpdate");
  wrap(inner.docView as { matchesNode: Fn }, "matchesNode", "view.matches");
  wrap(inner.domSel as { sync: Fn }, "sync", "view.selSync");
  wrap(inner, "scrollToSelection", "view.scroll");
  wrap(inner, "updatePluginViews", "view.pluginViews");
  // Each event's listeners together, by event.
  const ed = editor as unknown as { emit: (event: string, ...a: unknown[]) => unknown };
  const emit = ed.emit;
  if (!(emit as Fn & { [wrappedTag]?: boolean })[wrappedTag]) {
    const w = function (this: unknown, event: string, ...a: unknown[]) {
      const t = performance.now();
      try {
        return emit.call(this, event, ...a);
      } finally {
        span(`emit.${event}`, performance.now() - t);
      }
    } as Fn & { [wrappedTag]?: boolean };
    w[wrappedTag] = true;
    ed.emit = w as unknown as typeof ed.emit;
  }
  const fields = (editor.state as unknown as { config: { fields: Array<{ name: string; apply: Fn }> } }).config.fields;
  for (const f of fields) wrap(f, "apply", `apply.${f.name.replace(/\$\d*$/, "")}`);
  for (const p of editor.state.plugins) {
    const props = p.props as Record<string, unknown>;
    const key = (p as unknown as { key: string }).key.replace(/\$\d*$/, "");
    if (typeof props.decorations === "function") wrap(props as { decorations: Fn }, "decorations", `deco.${key}`);
  }
}
