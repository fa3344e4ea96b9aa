import { describe, expect, it } from "vitest";
import { currentEntry, NAV_ITEMS, OLD_CHECK_REDIRECTS } from "./nav";

describe("currentEntry", () => {
  it.each([
    ["/bid/precheck", "bid-precheck"],
    ["/stats/extra", "stats"],
    ["/tender/projects", "tender-projects"],
    ["/settings", "settings"],
    ["/unknown", undefined],
    ["/", undefined],
  ])("%s selects %s", (path, key) => {
    expect(currentEntry(path)?.key).toBe(key);
  });

  it("has thirteen entries in menu order and five old check paths", () => {
    expect(NAV_ITEMS.map((i) => i.key)).toEqual([
      "dashboard", "tender-projects", "tender-upload", "tender-parse", "bid-generate", "bid-editor", "bid-precheck",
      "company-profile", "company-knowledge", "company-practice", "company-material", "stats", "settings",
    ]);
    expect(OLD_CHECK_REDIRECTS["bid/dedup"]).toBe("dedup");
    expect(Object.keys(OLD_CHECK_REDIRECTS)).toHaveLength(5);
  });
});
