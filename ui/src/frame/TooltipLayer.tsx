import { Tooltip } from "antd";
import { useEffect, useRef, useState } from "react";

const EDITOR_SURFACE = ".ProseMirror, [data-editor-surface]";

interface Shown {
  text: string;
  rect: { left: number; top: number; width: number; height: number };
}

/** Takes the tooltip of the nearest titled element, in place of the web view's native one. */
export function findTitled(target: EventTarget | null): HTMLElement | null {
  let el = target && typeof (target as HTMLElement).hasAttribute === "function" ? (target as HTMLElement) : null;
  while (el) {
    if (el.hasAttribute("title") || el.hasAttribute("data-native-title")) {
      return el.closest(EDITOR_SURFACE) ? null : el;
    }
    el = el.parentElement;
  }
  return null;
}

/** Moves `title` to `data-native-title` (and `aria-label` when useful) so the web view shows nothing of its own. */
export function adoptTitle(el: HTMLElement) {
  if (!el.hasAttribute("title")) return;
  const v = el.getAttribute("title") ?? "";
  el.setAttribute("data-native-title", v);
  if (v !== "" && !el.hasAttribute("aria-label")) el.setAttribute("aria-label", v);
  el.removeAttribute("title");
}

export function TooltipLayer() {
  const [shown, setShown] = useState<Shown | null>(null);
  const tracked = useRef<HTMLElement | null>(null);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => {
    const clear = () => {
      window.clearTimeout(timer.current);
      tracked.current = null;
      setShown(null);
    };
    const over = (e: PointerEvent) => {
      const el = findTitled(e.target);
      if (el === tracked.current) return;
      window.clearTimeout(timer.current);
      setShown(null);
      tracked.current = el;
      if (!el) return;
      adoptTitle(el);
      const text = (el.getAttribute("data-native-title") ?? "").trim();
      if (!text) return;
      const r = el.getBoundingClientRect();
      const rect = { left: r.left, top: r.top, width: Math.max(1, r.width), height: Math.max(1, r.height) };
      timer.current = window.setTimeout(() => setShown({ text, rect }), 150);
    };
    const out = (e: PointerEvent) => {
      if (!e.relatedTarget) clear();
    };
    document.addEventListener("pointerover", over, true);
    document.addEventListener("pointerout", out, true);
    window.addEventListener("scroll", clear, true);
    window.addEventListener("wheel", clear, { passive: true, capture: true });
    window.addEventListener("pointerdown", clear, true);
    return () => {
      document.removeEventListener("pointerover", over, true);
      document.removeEventListener("pointerout", out, true);
      window.removeEventListener("scroll", clear, true);
      window.removeEventListener("wheel", clear, true);
      window.removeEventListener("pointerdown", clear, true);
      window.clearTimeout(timer.current);
    };
  }, []);
  if (!shown) return null;
  const { rect } = shown;
  return (
    <Tooltip key={`${Math.round(rect.left)}:${Math.round(rect.top)}`} open title={shown.text}>
      <span
        style={{ position: "fixed", left: rect.left, top: rect.top, width: rect.width, height: rect.height, pointerEvents: "none" }}
      />
    </Tooltip>
  );
}
