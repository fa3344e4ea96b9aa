import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A window with timers only (no idle callbacks): the passes then run from their timer.
beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal("window", {
    setTimeout: (f: () => void, ms: number) => setTimeout(f, ms),
    clearTimeout: (id: number) => clearTimeout(id),
    addEventListener: () => {},
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("background passes", () => {
  it("wait their quiet time after a body is loaded, as after a key", async () => {
    const { holdBackground, whenQuiet } = await import("./idle");
    await vi.advanceTimersByTimeAsync(5000);
    const ran: string[] = [];
    whenQuiet(() => ran.push("before"), 1000);
    await vi.advanceTimersByTimeAsync(0);
    expect(ran).toEqual(["before"]);

    holdBackground();
    whenQuiet(() => ran.push("gaps"), 1000);
    const stop = whenQuiet(() => ran.push("cancelled"), 300);
    whenQuiet(() => ran.push("counters"), 50);
    await vi.advanceTimersByTimeAsync(49);
    expect(ran).toEqual(["before"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(ran).toEqual(["before", "counters"]);
    stop();
    await vi.advanceTimersByTimeAsync(949);
    expect(ran).toEqual(["before", "counters"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(ran).toEqual(["before", "counters", "gaps"]);
  });
});
