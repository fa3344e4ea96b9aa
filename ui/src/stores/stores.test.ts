import { describe, expect, it, vi } from "vitest";
import { GenJobStore } from "./genJobStore";
import { genToast, kbToast, parseToast } from "./JobNotifier";
import { KbJobStore, type KbEvent } from "./kbJobStore";
import { readLocalParam } from "./localParams";
import { ParseJobStore } from "./parseJobStore";
import { CURRENT_PROJECT_KEY, ProjectStore, type ProjectDeps } from "./projectStore";

const flush = () => new Promise((r) => setTimeout(r, 0));

function projectDeps(projects: Array<{ id: number; name: string }>, stored: string | null) {
  const settings: Record<string, string> = stored === null ? {} : { [CURRENT_PROJECT_KEY]: stored };
  const deps: ProjectDeps & { writes: string[]; errors: string[] } = {
    writes: [],
    errors: [],
    listProjects: async () => projects,
    settingGet: async (k) => settings[k] ?? null,
    settingSet: async (k, v) => {
      settings[k] = v;
      deps.writes.push(v);
    },
    onLoadError: (m) => deps.errors.push(m),
  };
  return deps;
}

describe("project store", () => {
  const rows = [
    { id: 3, name: "甲" },
    { id: 8, name: "乙" },
  ];

  it("a stored id naming a deleted project selects the first and writes it back", async () => {
    const deps = projectDeps(rows, "99");
    const s = new ProjectStore(deps);
    await s.load();
    expect(s.get().projectId).toBe(3);
    expect(s.get().ready).toBe(true);
    expect(deps.writes).toEqual(["3"]);
  });

  it("keeps a stored id that is listed, without writing", async () => {
    const deps = projectDeps(rows, "8");
    const s = new ProjectStore(deps);
    await s.load();
    expect(s.get().current?.name).toBe("乙");
    expect(deps.writes).toEqual([]);
  });

  it("selecting the current id neither asks the guard nor writes", async () => {
    const deps = projectDeps(rows, "3");
    const s = new ProjectStore(deps);
    await s.load();
    const guard = vi.fn(() => false);
    s.registerSwitchGuard(guard);
    s.selectProject(3);
    expect(guard).not.toHaveBeenCalled();
    expect(deps.writes).toEqual([]);
    s.selectProject(8);
    await flush();
    expect(guard).toHaveBeenCalledWith(8);
    expect(deps.writes).toEqual(["8"]);
  });

  it("a guard that vetoes keeps the project; unregistering only clears its own guard", async () => {
    const deps = projectDeps(rows, "3");
    const s = new ProjectStore(deps);
    await s.load();
    const off = s.registerSwitchGuard(() => true);
    s.selectProject(8);
    expect(s.get().projectId).toBe(3);
    s.registerSwitchGuard(() => false);
    off();
    s.selectProject(8);
    expect(s.get().projectId).toBe(8);
  });

  it("a failed list shows the load error and leaves an empty, ready store", async () => {
    const deps = projectDeps([], null);
    deps.listProjects = async () => {
      throw new Error("本地库不可用");
    };
    const s = new ProjectStore(deps);
    await s.load();
    expect(deps.errors).toEqual(["加载招标项目失败：本地库不可用"]);
    expect(s.get()).toMatchObject({ ready: true, projects: [], projectId: null });
  });
});

describe("readLocalParam", () => {
  it.each([
    ["45", 30],
    ["abc", 3],
    [null, 3],
    ["0", 1],
    ["7", 7],
  ])("deadlineWarnDays stored as %j reads %d", async (stored, want) => {
    expect(await readLocalParam("param.deadlineWarnDays", async () => stored)).toBe(want);
  });
  it("refuses an undefined key", async () => {
    await expect(readLocalParam("param.nope", async () => "1")).rejects.toThrow("未定义的本机参数：param.nope");
  });
});

describe("parse job store", () => {
  it("a second start of a running file changes nothing; settling stores the outcome", async () => {
    let finish!: (v: unknown) => void;
    const parseFile = vi.fn((_id: number, opts: { onProgress?: (p: unknown) => void }) => {
      opts.onProgress?.({ phase: "llm", current: 1, total: 2, message: "m", percent: 50 });
      return new Promise((r) => (finish = r));
    });
    const s = new ParseJobStore({ parseFile: parseFile as never, cancelParse: async () => true });
    const settled = vi.fn();
    s.onSettled(settled);
    s.start(4);
    s.start(4);
    expect(parseFile).toHaveBeenCalledTimes(1);
    expect(s.get().running[4].progress.percent).toBe(50);
    finish({ items: [1, 2] });
    await flush();
    expect(s.get().running[4]).toBeUndefined();
    expect(s.get().settleSeq).toBe(1);
    expect(settled).toHaveBeenCalledWith(4, expect.objectContaining({ ok: true }));
    expect(s.take(4)).toMatchObject({ ok: true });
    expect(s.take(4)).toBeUndefined();
  });

  it("a refused cancel clears the cancelling mark", async () => {
    const s = new ParseJobStore({ parseFile: (() => new Promise(() => undefined)) as never, cancelParse: async () => false });
    s.start(1);
    expect(await s.cancel(1)).toBe(false);
    expect(s.get().running[1].cancelling).toBe(false);
  });
});

describe("generation job store", () => {
  function api(sections: number, opts: { failAt?: number; onSection?: (i: number) => void } = {}) {
    return {
      genPlan: async () => ({ sections: Array.from({ length: sections }, (_, i) => ({ idx: i, title: `第${i}节` })) }),
      genSection: vi.fn(async (_p: number, _d: string, idx: number) => {
        opts.onSection?.(idx);
        if (idx === opts.failAt) throw new Error("模型超时");
        return { llmCalls: 1, warnings: [], docHtml: `<p>${idx}</p>`, version: idx + 1 };
      }),
      genCancel: vi.fn(async () => true),
    };
  }

  it("an empty plan completes at once", async () => {
    const s = new GenJobStore(api(0) as never);
    await s.run(1, "technical");
    expect(s.get()["1:technical"]).toMatchObject({ completed: true, doneCount: 0, message: "全部章节已写入正文", running: false });
  });

  it("a failing section ends the run with its position and title", async () => {
    const s = new GenJobStore(api(3, { failAt: 1 }) as never);
    await s.run(1, "technical");
    expect(s.get()["1:technical"]).toMatchObject({ doneCount: 1, error: "第 2 章「第1节」生成失败：模型超时" });
  });

  it("a stop during the third of five sections keeps the first sections", async () => {
    let s!: GenJobStore;
    const a = api(5, { onSection: (i) => i === 2 && void s.cancel(1, "technical") });
    s = new GenJobStore(a as never);
    await s.run(1, "technical");
    expect(s.get()["1:technical"]).toMatchObject({ cancelled: true, doneCount: 3, message: "已停止，已写好的章节保持不变" });
    expect(a.genSection).toHaveBeenCalledTimes(3);
    expect(a.genCancel).toHaveBeenCalledWith(1, "technical");
  });
});

describe("job notifier texts", () => {
  const flags = { confirmScanned: false, confirmCost: false };
  it("parse endings", () => {
    expect(parseToast({ flags, ok: false, error: "x" }, "/tender/parse")).toBeNull();
    expect(parseToast({ flags, ok: false, error: "x" }, "/dashboard")?.text).toBe("解析失败，请到「解析结果」页查看原因");
    expect(parseToast({ flags, ok: true, outcome: { items: [1, 2, 3] } }, "/tender/parse")?.text).toBe("解析完成，抽取 3 条");
    expect(parseToast({ flags, ok: true, outcome: { cancelled: true } }, "/x")?.text).toBe("已取消解析，原有结果未改动");
  });
  it("generation and knowledge endings", () => {
    const base = { completed: false, partial: false, doneCount: 2, cancelled: false };
    expect(genToast({ ...base, completed: true }, "/bid/editor")?.text).toBe("已按大纲逐章生成 2 章正文");
    expect(genToast({ ...base, error: "e" }, "/bid/editor")).toBeNull();
    expect(kbToast({ kind: "rebuilt", result: { docs: 4, chunks: 9, model: "m" } }, "/x")?.text).toBe("已重建 4 篇文档、9 段索引（模型 m）");
    expect(kbToast({ kind: "uploaded", doc: { status: "ready", name: "a.pdf", chunkCount: 5 } }, "/x")?.text).toBe(
      "已入库并建好索引：a.pdf（5 段）",
    );
  });
});

describe("knowledge import that asks before it spends", () => {
  const asked = "[CONFIRM_EMBED]「大.md」切成 440 段、共约 231000 字，向量化要调用嵌入服务 28 次（模型 m），按服务商的计价收费。";
  function store(answers: Array<"ask" | "ok">) {
    const calls: Array<[string, number | null, boolean | undefined]> = [];
    const api = {
      revectorize: vi.fn(),
      revectorizeCancel: vi.fn(),
      addDocument: vi.fn(async (p: string, c: number | null, confirm?: boolean) => {
        calls.push([p, c, confirm]);
        if (answers.shift() === "ask") throw new Error(asked);
        return { name: p, status: "ready", chunkCount: 440 };
      }),
    };
    const s = new KbJobStore(api as never);
    const events: KbEvent[] = [];
    s.onEvent((e) => events.push(e));
    return { s, calls, events };
  }
  it("a confirmed question imports the file again with the cost confirmed", async () => {
    const { s, calls, events } = store(["ask", "ok"]);
    const questions: string[] = [];
    await s.upload(["/d/大.md"], 7, async (q) => (questions.push(q), true));
    expect(questions).toEqual([asked.replace("[CONFIRM_EMBED]", "")]);
    expect(calls).toEqual([["/d/大.md", 7, undefined], ["/d/大.md", 7, true]]);
    expect(events.map((e) => e.kind)).toEqual(["uploaded"]);
  });
  it("a declined question leaves the file out and goes on with the next", async () => {
    const { s, calls, events } = store(["ask", "ok"]);
    await s.upload(["/d/大.md", "/d/小.md"], null, async () => false);
    expect(calls.map((c) => c[2])).toEqual([undefined, undefined]);
    expect(events).toEqual([{ kind: "uploadDeclined", name: "大.md" }, expect.objectContaining({ kind: "uploaded" })]);
    expect(kbToast(events[0], "/x")?.text).toBe("未入库：大.md（没有确认向量化开销）");
  });
});
