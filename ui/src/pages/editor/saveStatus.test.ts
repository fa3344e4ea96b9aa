import { describe, expect, it } from "vitest";
import { createSaveStatus, type SaveStatus } from "./saveStatus";

describe("the save state's store", () => {
  it.each<[string, Partial<SaveStatus>, number]>([
    ["the same values again", { dirty: false, version: 3 }, 0],
    ["one field changed", { dirty: true }, 1],
    ["a new version", { version: 4, saving: false }, 1],
    ["the automatic save time", { lastAuto: "10:05" }, 1],
  ])("%s", (_n, patch, calls) => {
    const s = createSaveStatus();
    s.set({ version: 3 });
    let n = 0;
    const stop = s.subscribe(() => n++);
    s.set(patch);
    expect(n).toBe(calls);
    expect(s.get()).toEqual({ dirty: false, lastAuto: null, version: 3, saving: false, ...patch });
    stop();
    s.set({ version: 99 });
    expect(n).toBe(calls);
  });
});
