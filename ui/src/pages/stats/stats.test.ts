import { describe, expect, it } from "vitest";
import { barHeight, shares, trendPeak, winRateText } from "./statsLogic";

describe("statistics charts", () => {
  it("bars: at least 2 px, the peak 150 px, peak at least 1", () => {
    const periods = [{ period: "2026-11", projects: 0, parsed: 0, bids: 0 }];
    expect(trendPeak(periods)).toBe(1);
    expect(barHeight(0, trendPeak(periods))).toBe(2);
    const p2 = [...periods, { period: "2026-12", projects: 4, parsed: 2, bids: 1 }];
    expect(trendPeak(p2)).toBe(4);
    expect([4, 2, 1].map((v) => barHeight(v, 4))).toEqual([150, 75, 38]);
  });
  it("shares are rounded per row of max(1, sum)", () => {
    expect(shares([{ name: "工程", count: 3 }, { name: "货物", count: 1 }]).map((r) => r.percent)).toEqual([75, 25]);
    expect(shares([{ name: "a", count: 1 }, { name: "b", count: 1 }, { name: "c", count: 1 }]).map((r) => r.percent)).toEqual([33, 33, 33]);
    expect(shares([{ name: "a", count: 0 }])[0].percent).toBe(0);
  });
  it("win rate in per cent with one decimal", () => {
    expect(winRateText(0.5)).toBe("50");
    expect(winRateText(0.3333)).toBe("33.3");
    expect(winRateText(0)).toBe("0");
  });
});
