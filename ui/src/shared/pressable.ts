// An element that is not a button or a link but acts like one when clicked (a tile, a table row, an
// anchor without href): reachable by Tab and pressed with Enter or the space bar, as a button is.
import type { KeyboardEvent } from "react";

/** `role` null keeps the element's own (a table row stays a row). */
export function pressable(press: () => void, role: "button" | "link" | null = "button") {
  return {
    ...(role ? { role } : {}),
    tabIndex: 0,
    onClick: press,
    onKeyDown: (e: KeyboardEvent<HTMLElement>) => {
      if (e.target !== e.currentTarget) return;
      if (e.key === "Enter" || e.key === " ") {
        e.preventDefault();
        press();
      }
    },
  };
}
