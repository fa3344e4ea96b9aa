import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Gate } from "./gate";

describe("a gate", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const settled = async (p: Promise<void>) => {
    let done = false;
    void p.then(() => (done = true));
    await vi.advanceTimersByTimeAsync(0);
    return () => done;
  };

  it("lets waiters through when it opens, and later ones at once", async () => {
    const g = new Gate();
    const first = await settled(g.wait(1000));
    expect(first()).toBe(false);
    g.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(first()).toBe(true);
    const later = await settled(g.wait(1000));
    expect(later()).toBe(true);
    expect(g.isOpen).toBe(true);
  });

  it("gives up after the longest wait, and stays shut", async () => {
    const g = new Gate();
    const w = await settled(g.wait(500));
    await vi.advanceTimersByTimeAsync(499);
    expect(w()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(w()).toBe(true);
    expect(g.isOpen).toBe(false);
    // Opening afterwards finds no one left waiting and leaves no timer behind.
    g.open();
    expect(vi.getTimerCount()).toBe(0);
  });
});
