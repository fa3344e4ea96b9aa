import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { thumbBatch } from "./logic";

describe("thumbnail batches", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("pages arriving together are handed over once; later ones in the next batch", () => {
    const got: Array<Record<number, string>> = [];
    const b = thumbBatch((g) => got.push(g), 60);
    b.add(1, "u1");
    b.add(2, "u2");
    b.add(3, "u3");
    expect(got).toEqual([]);
    vi.advanceTimersByTime(60);
    expect(got).toEqual([{ 1: "u1", 2: "u2", 3: "u3" }]);
    b.add(4, "u4");
    vi.advanceTimersByTime(59);
    expect(got).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(got[1]).toEqual({ 4: "u4" });
    vi.advanceTimersByTime(1000);
    expect(got).toHaveLength(2);
  });

  it("after stop nothing more is handed over, pending pages included", () => {
    const flush = vi.fn();
    const b = thumbBatch(flush, 60);
    b.add(1, "u1");
    b.stop();
    b.add(2, "u2");
    vi.advanceTimersByTime(1000);
    expect(flush).not.toHaveBeenCalled();
  });
});
