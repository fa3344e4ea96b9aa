// Drop zones for files dragged in from the desktop. The shell reports drag
// events with the pointer position in device pixels and, on drop, the paths.
import { useEffect, useRef, useState } from "react";
import { bridge } from "../api/client";

export interface DragDropEvent {
  type: "enter" | "over" | "drop" | "leave";
  x: number;
  y: number;
  paths?: string[];
}

type Lookup = (x: number, y: number) => Element | null;

/** The key of the drop zone at a position in device pixels, or null. */
export function zoneAt(x: number, y: number, dpr: number | undefined, lookup: Lookup): string | null {
  const ratio = dpr && dpr > 0 ? dpr : 1;
  let el: Element | null = lookup(x / ratio, y / ratio);
  while (el) {
    const key = el.getAttribute("data-drop-zone");
    if (key !== null) return key;
    el = el.parentElement;
  }
  return null;
}

/** What one drag event means for the hovered key and the drop callback. */
export function reduceDragEvent(
  ev: DragDropEvent,
  zone: (x: number, y: number) => string | null,
): { hovered: string | null; drop?: { zone: string; paths: string[] } } {
  if (ev.type === "enter" || ev.type === "over") return { hovered: zone(ev.x, ev.y) };
  if (ev.type === "drop") {
    const z = zone(ev.x, ev.y);
    return { hovered: null, drop: z !== null ? { zone: z, paths: ev.paths ?? [] } : undefined };
  }
  return { hovered: null };
}

/** Follows files dragged over the window; answers the key of the zone under the pointer. */
export function useFileDrop(onDrop: (zone: string, paths: string[]) => void, disabled = false): string | null {
  const [hovered, setHovered] = useState<string | null>(null);
  const latest = useRef({ onDrop, disabled });
  latest.current = { onDrop, disabled };
  useEffect(() => {
    const b = bridge();
    if (!b?.onDragDrop) return;
    let gone = false;
    let unlisten: (() => void) | undefined;
    const handler = (ev: DragDropEvent) => {
      if (gone || latest.current.disabled) return;
      const r = reduceDragEvent(ev, (x, y) =>
        zoneAt(x, y, window.devicePixelRatio, (cx, cy) => document.elementFromPoint(cx, cy)),
      );
      setHovered(r.hovered);
      if (r.drop) latest.current.onDrop(r.drop.zone, r.drop.paths);
    };
    Promise.resolve(b.onDragDrop(handler)).then((off) => {
      if (gone) off();
      else unlisten = off;
    });
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);
  return hovered;
}
