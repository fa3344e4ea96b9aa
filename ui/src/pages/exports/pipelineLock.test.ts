import { afterEach, describe, expect, it } from "vitest";
import { isLocked, pipelineLock, sameTarget } from "./pipelineLock";

const t = { projectId: 1, docType: "technical", documentId: 5, version: 3 };

describe("pipeline lock", () => {
  afterEach(() => pipelineLock.release());

  it.each([
    [{ ...t }, true],
    [{ ...t, version: 4 }, false],
    [{ ...t, documentId: 6 }, false],
    [{ ...t, docType: "business" }, false],
    [{ ...t, projectId: 2 }, false],
    [null, false],
  ])("a write onto %j goes ahead: %s", (now, want) => expect(sameTarget(t, now)).toBe(want));

  it("locks only the editor of the body being written, until released", () => {
    const seen: boolean[] = [];
    const stop = pipelineLock.subscribe(() => seen.push(isLocked(pipelineLock.get(), 1, "technical", 5)));
    pipelineLock.hold(t, "body");
    expect(isLocked(pipelineLock.get(), 1, "technical", 5)).toBe(true);
    expect(isLocked(pipelineLock.get(), 1, "business", 9)).toBe(false);
    expect(isLocked(pipelineLock.get(), 2, "technical", 5)).toBe(false);
    pipelineLock.advance(4);
    expect(pipelineLock.get().target?.version).toBe(4);
    pipelineLock.release();
    expect(isLocked(pipelineLock.get(), 1, "technical", 5)).toBe(false);
    stop();
    expect(seen).toEqual([true, true, false]);
  });
});
