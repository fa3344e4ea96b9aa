import { describe, expect, it } from "vitest";
import { otherVolumeOutcomes, type OneShotRun } from "./oneShotStore";
import { exportStepLabel, initialSteps, proofNote, runOneShot, shouldChain, stopText, otherVolume, type OneShotOutcome, type PipelineDeps } from "./pipeline";
import { CHANGED_DURING_RUN, type WriteTarget } from "./pipelineLock";

interface Log {
  calls: string[];
  locks: Array<string | null>;
}

function fakeDeps(over: Partial<PipelineDeps> = {}, log: Log = { calls: [], locks: [] }): PipelineDeps {
  let version = 1;
  const target = (): WriteTarget => ({ projectId: 7, docType: "technical", documentId: 3, version });
  return {
    isDesktop: () => true,
    ocrInstalled: async () => true,
    bidderCompanyId: async () => 11,
    ocrFill: async () => {
      log.calls.push("ocr");
      return { scanned: 4, certsFilled: 2, staffFilled: 1, perfFilled: 1, licenseFilled: 0 };
    },
    body: async () => {
      log.calls.push("body");
      version++;
      return { failed: 0 };
    },
    figures: async () => {
      log.calls.push("figures");
      version++;
      return 2;
    },
    proof: async () => {
      log.calls.push("proof");
      return null;
    },
    fill: async () => {
      log.calls.push("fill");
      version++;
      return [
        { kind: "commit", hint: "到场时限", suggestion: "2小时", count: 2 },
        { kind: "company", hint: "项目班子：项目经理（本次共 1 处）", suggestion: "", count: 1 },
      ];
    },
    precheck: async () => {
      log.calls.push("check");
      return { blocking: false, red: [], yellow: [{ id: "y", title: "黄" }] };
    },
    saveIfDirty: async () => true,
    exportDir: async () => "/home/u/文档/墨衡工作站/AB测试",
    exportWord: async (p) => {
      log.calls.push(`word ${p}`);
      return { dropped: [] };
    },
    exportPdf: async (p) => {
      log.calls.push(`pdf ${p}`);
      return { pdfPages: 12, wordPages: 12, pagesMatch: true };
    },
    readTarget: async () => target(),
    lock: (t, step) => log.locks.push(t ? step : null),
    ...over,
  };
}

const opts = { projectName: "A/B:测试", typeLabel: "技术标", keepBody: false, mode: "long" as const };

describe("one-shot run", () => {
  it("runs the seven steps in order and exports into the folder", async () => {
    const log: Log = { calls: [], locks: [] };
    const out = await runOneShot(fakeDeps({}, log), opts, () => undefined);
    expect(out.error).toBeNull();
    expect(out.steps.map((s) => s.status)).toEqual(["done", "done", "done", "skip", "done", "done", "done"]);
    expect(out.steps[0].note).toBe("识别 4 份：证书 3 份、业绩合同 1 份、营业执照 无需补");
    expect(out.steps[1].note).toBe("长篇生成完成");
    expect(out.steps[2].note).toBe("插入 2 张");
    expect(out.steps[4].note).toBe("自动填入 2 处，剩 1 处要人补");
    expect(out.steps[5].note).toBe("0 项必须处理、1 项建议处理");
    expect(out.files.map((f) => f.path)).toEqual(["/home/u/文档/墨衡工作站/AB测试/AB测试-技术标.docx", "/home/u/文档/墨衡工作站/AB测试/AB测试-技术标.pdf"]);
    expect(out.steps[6].note).toBe("已导出正式稿：Word、PDF，共 12 页");
    expect(log.calls.indexOf("fill")).toBeGreaterThan(log.calls.indexOf("ocr"));
    expect(out.leftovers).toEqual([{ title: "项目班子：项目经理", count: 1, target: "team" }]);
    // The editor was locked while the body was written and released at the end.
    expect(log.locks).toContain("body");
    expect(log.locks[log.locks.length - 1]).toBeNull();
  });

  it("names failed units of a long body", async () => {
    const out = await runOneShot(fakeDeps({ body: async () => ({ failed: 3 }) }), opts, () => undefined);
    expect(out.steps[1].note).toBe("长篇生成完成，3 节失败，可在长篇生成里重试");
  });

  it("a body changed by someone else fails the write instead of overwriting it", async () => {
    let v = 1;
    const deps = fakeDeps({
      readTarget: async () => ({ projectId: 7, docType: "technical", documentId: 3, version: v }),
      body: async () => ({ failed: 0 }),
      figures: async () => {
        throw new Error("never called");
      },
    });
    // Reads: start, before the body, after the body, before the figures: someone saved in between.
    const realRead = deps.readTarget;
    let reads = 0;
    deps.readTarget = async () => {
      reads++;
      if (reads === 4) v = 9;
      return realRead();
    };
    const out = await runOneShot(deps, opts, () => undefined);
    expect(out.steps[2]).toMatchObject({ key: "figures", status: "fail", note: CHANGED_DURING_RUN });
    // The run stops there and says so: nothing after it runs, nothing is exported.
    expect(out.failedStep).toBe("figures");
    expect(stopText(out)).toBe(`停在「插入附图」：${CHANGED_DURING_RUN}`);
    expect(out.steps.slice(3).map((x) => x.status)).toEqual(["wait", "wait", "wait", "wait"]);
    expect(out.files).toEqual([]);
    expect(shouldChain("商务标", true, out)).toBe(false);
  });

  it.each([
    ["the page still loading", () => null, "编辑器还没有载入这份技术标，这一步没有做"],
    ["the page showing the volume before", () => ({ projectId: 7, docType: "business", documentId: 4 }), "编辑器里打开的已不是这份技术标，这一步没有做"],
    ["the page showing another project", () => ({ projectId: 8, docType: "technical", documentId: 3 }), "编辑器里打开的已不是这份技术标，这一步没有做"],
  ])("a write step does not run with %s, and the run stops there", async (_name, pageDocument, why) => {
    const log: Log = { calls: [], locks: [] };
    const out = await runOneShot(fakeDeps({ pageDocument }, log), opts, () => undefined);
    expect(out.failedStep).toBe("body");
    expect(out.error).toBe(why);
    expect(out.steps[1]).toMatchObject({ status: "fail", note: why });
    expect(log.calls.filter((c) => c !== "ocr")).toEqual([]);
    expect(out.files).toEqual([]);
  });

  it("steps run when the page shows the run's document", async () => {
    const out = await runOneShot(fakeDeps({ pageDocument: () => ({ projectId: 7, docType: "technical", documentId: 3 }) }), opts, () => undefined);
    expect(out.error).toBeNull();
    expect(out.steps[6].status).toBe("done");
  });

  it("a body still empty after generation ends the run before anything is dressed or exported", async () => {
    const log: Log = { calls: [], locks: [] };
    const out = await runOneShot(fakeDeps({ bodyChars: async () => 0 }, log), opts, () => undefined);
    expect(out.failedStep).toBe("body");
    expect(out.error).toBe("生成结束了，正文却还是空的，没有往下做");
    expect(log.calls).not.toContain("figures");
    expect(log.calls.some((c) => c.startsWith("word"))).toBe(false);
  });

  it("the export takes only the version the check judged", async () => {
    let v = 1;
    const log: Log = { calls: [], locks: [] };
    const deps = fakeDeps(
      {
        readTarget: async () => ({ projectId: 7, docType: "technical", documentId: 3, version: v }),
        precheck: async () => {
          log.calls.push("check");
          v = 5; // saved elsewhere while the check ran
          return { blocking: false, red: [], yellow: [] };
        },
      },
      log,
    );
    const out = await runOneShot(deps, { ...opts, keepBody: true }, () => undefined);
    expect(out.failedStep).toBe("export");
    expect(out.error).toBe("体检之后正文又有改动，没有导出；请重新体检后再导出");
    expect(log.calls.some((c) => c.startsWith("word"))).toBe(false);
    // A refused save before the check stops there.
    const refused = await runOneShot(fakeDeps({ saveIfDirty: async () => false }), { ...opts, keepBody: true }, () => undefined);
    expect(refused.failedStep).toBe("check");
    expect(refused.error).toBe("本页的修改没能保存，体检和导出都没有做");
  });

  it.each([
    [{ placed: ["市政公用工程施工总承包壹级资质证书"], appended: [], images: 1 }, "插入 1 份、1 页扫描件"],
    [{ placed: ["营业执照", "安全生产许可证"], appended: ["审计报告"], images: 5 }, "插入 3 份、5 页扫描件，1 份没找到对应章节，放在最后"],
  ])("the proof note counts the materials by name", (r, note) => expect(proofNote(r)).toBe(note));

  it("a refusal ends the run on the running step and does not chain", async () => {
    const log: Log = { calls: [], locks: [] };
    const out = await runOneShot(fakeDeps({ precheck: async () => Promise.reject(new Error("体检坏了")) }, log), opts, () => undefined);
    expect(out.error).toBe("体检坏了");
    expect(out.steps[5]).toMatchObject({ status: "fail", note: "体检坏了" });
    expect(out.steps[6].status).toBe("wait");
    expect(log.calls.some((c) => c.startsWith("word"))).toBe(false);
    expect(shouldChain("商务标", true, out)).toBe(false);
  });

  it("a rival duplicate skips the export; a blocking draft exports drafts", async () => {
    const rival = await runOneShot(
      fakeDeps({ precheck: async () => ({ blocking: true, red: [{ id: "dedup.rival", title: "雷同" }], yellow: [] }) }),
      opts,
      () => undefined,
    );
    expect(rival.steps[6]).toMatchObject({ status: "skip", note: "有废标级问题（如同场雷同），连草稿也不能导出，处理完再导出" });
    expect(rival.files).toEqual([]);
    const draft = await runOneShot(
      fakeDeps({ precheck: async () => ({ blocking: true, red: [{ id: "body.placeholders", title: "占位" }], yellow: [] }) }),
      opts,
      () => undefined,
    );
    expect(draft.files[0].path.endsWith("AB测试-技术标（草稿）.docx")).toBe(true);
    expect(draft.steps[6].note.startsWith("体检还有必须处理的问题")).toBe(true);
  });

  it("a PDF refusal only adds a note; recognition failures only mark their step", async () => {
    const out = await runOneShot(
      fakeDeps({
        exportPdf: async () => Promise.reject(new Error("没有转换器")),
        ocrFill: async () => Promise.reject(new Error("识别失败")),
      }),
      { ...opts, keepBody: true },
      () => undefined,
    );
    expect(out.error).toBeNull();
    expect(out.steps[0]).toMatchObject({ status: "fail", note: "识别失败" });
    expect(out.steps[1]).toMatchObject({ status: "skip", note: "保留现有正文" });
    expect(out.exportNotes).toEqual(["PDF 没导出：没有转换器（Word 已导出，可稍后单独导出 PDF）"]);
    expect(out.steps[6].status).toBe("done");
    expect(shouldChain("商务标", true, out)).toBe(true);
    expect(shouldChain(null, true, out)).toBe(false);
    expect(otherVolume("technical")).toBe("business");
  });

  it("the export step names the folder the files go to", async () => {
    expect(initialSteps()[6].label).toBe("导出 Word 和 PDF（存到本项目的导出文件夹）");
    expect(initialSteps("D:\\导出\\AB测试")[6].label).toBe("导出 Word 和 PDF（存到「D:\\导出\\AB测试」）");
    const seen: string[] = [];
    const out = await runOneShot(fakeDeps(), opts, (steps) => seen.push(steps[6].label));
    expect(seen[0]).toBe(exportStepLabel(null));
    expect(out.steps[6].label).toBe("导出 Word 和 PDF（存到「/home/u/文档/墨衡工作站/AB测试」）");
  });
});

describe("the other volumes' outcomes", () => {
  const outcome = (files: string[]): OneShotOutcome => ({
    steps: [], files: files.map((path) => ({ path, label: "Word" })), draft: false, exportNotes: [], automatic: 0,
    leftovers: [], proofWarnings: [], proofImages: 0, check: null, error: files.length ? null : "没读出格式目录", failedStep: null,
  });
  const runs: Record<string, OneShotRun> = {
    "7:technical": { phase: "done", steps: [], outcome: outcome(["/x/AB测试-技术标.docx"]) },
    "7:business": { phase: "done", steps: [], outcome: outcome([]) },
    "8:technical": { phase: "done", steps: [], outcome: outcome(["/y/别的项目-技术标.docx"]) },
    "7:price": { phase: "running", steps: [], outcome: null },
  };
  it("a failed business run still shows the technical volume's files", () => {
    expect(otherVolumeOutcomes(runs, 7, "business").map((v) => [v.docType, v.outcome.files[0].path])).toEqual([["technical", "/x/AB测试-技术标.docx"]]);
  });
  it("the volume itself, volumes without files and other projects are left out", () => {
    expect(otherVolumeOutcomes(runs, 7, "technical")).toEqual([]);
    expect(otherVolumeOutcomes(runs, 17, "business")).toEqual([]);
  });
});
