import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadThumbnails, thumbBatch } from "./logic";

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

  it("flush hands over what is pending at once, and the timer then has nothing left", () => {
    const got: Array<Record<number, string>> = [];
    const b = thumbBatch((g) => got.push(g), 60);
    b.flush();
    expect(got).toEqual([]);
    b.add(7, "u7");
    b.add(8, "u8");
    b.flush();
    expect(got).toEqual([{ 7: "u7", 8: "u8" }]);
    vi.advanceTimersByTime(1000);
    expect(got).toHaveLength(1);
    b.add(9, "u9");
    vi.advanceTimersByTime(60);
    expect(got[1]).toEqual({ 9: "u9" });
    b.stop();
    b.add(10, "u10");
    b.flush();
    expect(got).toHaveLength(2);
  });
});

describe("thumbnail loaders", () => {
  let made: string[];
  let revoked: string[];
  beforeEach(() => {
    made = [];
    revoked = [];
    vi.stubGlobal("URL", {
      createObjectURL: () => {
        made.push(`blob:${made.length + 1}`);
        return made[made.length - 1];
      },
      revokeObjectURL: (u: string) => revoked.push(u),
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  // Loads that finish when the test says so, in any order.
  function gate() {
    const asked: number[] = [];
    const open = new Map<number, { ok: () => void; fail: () => void }>();
    const load = (page: number) =>
      new Promise<Blob>((resolve, reject) => {
        asked.push(page);
        open.set(page, { ok: () => resolve(new Blob([String(page)])), fail: () => reject(new Error("x")) });
      });
    return { asked, load, finish: (page: number, ok = true) => (ok ? open.get(page)!.ok() : open.get(page)!.fail()) };
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it.each([
    { what: "more pages than loaders", pages: [1, 2, 3, 4, 5], workers: 3, first: [1, 2, 3] },
    { what: "fewer pages than loaders", pages: [4, 9], workers: 3, first: [4, 9] },
    { what: "one loader", pages: [2, 3], workers: 1, first: [2] },
  ])("$what: pages asked in order, one at a time per loader, done once after the last", async ({ pages, workers, first }) => {
    const g = gate();
    const shown: Array<[number, string]> = [];
    const done = vi.fn();
    loadThumbnails(pages, g.load, (p, u) => shown.push([p, u]), workers, done);
    expect(g.asked).toEqual(first);
    // Finished last to first: each loader then takes the next page in order.
    const finished = new Set<number>();
    for (let i = 0; i < pages.length; i++) {
      const waiting = g.asked.filter((p) => !finished.has(p));
      const page = waiting[waiting.length - 1];
      finished.add(page);
      g.finish(page, page !== 3);
      await settle();
      if (i < pages.length - 1) expect(done).not.toHaveBeenCalled();
    }
    expect(g.asked).toEqual(pages);
    // A failed page (3) gets no picture; the others each get their own address.
    expect(shown.map(([p]) => p).sort()).toEqual(pages.filter((p) => p !== 3).sort());
    expect(new Set(shown.map(([, u]) => u)).size).toBe(shown.length);
    expect(done).toHaveBeenCalledTimes(1);
  });

  it("stop revokes every address made and ends the loads without done", async () => {
    const g = gate();
    const shown: number[] = [];
    const done = vi.fn();
    const stop = loadThumbnails([1, 2, 3, 4], g.load, (p) => shown.push(p), 2, done);
    g.finish(1);
    await settle();
    expect(shown).toEqual([1]);
    stop();
    expect(revoked).toEqual(made);
    g.finish(2);
    g.finish(3);
    await settle();
    // A picture that arrives after stop is neither shown nor given an address.
    expect(shown).toEqual([1]);
    expect(made).toHaveLength(1);
    expect(done).not.toHaveBeenCalled();
  });

  it("no pages: done is never called and nothing is asked", () => {
    const done = vi.fn();
    const g = gate();
    loadThumbnails([], g.load, () => {}, 3, done);
    expect(g.asked).toEqual([]);
    expect(done).not.toHaveBeenCalled();
  });
});
