import { getSchema, type Editor } from "@tiptap/core";
import { EditorState, type Transaction } from "@tiptap/pm/state";
import { beforeEach, describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({ fillQuestions: vi.fn() }));
vi.mock("../../api", () => ({ bidApi: api }));

import { autoFill, suggestedAnswers } from "./autoFill";
import { bidExtensions } from "./schema";

const schema = getSchema(bidExtensions());
const T = "★需人工填写";
const CHANGED = "changed";

// Just enough of an editor: a state that transactions move on.
function fakeEditor(...paras: string[]) {
  let state = EditorState.create({
    schema,
    doc: schema.nodeFromJSON({ type: "doc", content: paras.map((text) => ({ type: "paragraph", content: [{ type: "text", text }] })) }),
  });
  const ed = {
    get state() {
      return state;
    },
    isDestroyed: false,
    view: { dispatch: (tr: Transaction) => void (state = state.apply(tr)) },
  };
  return { editor: ed as unknown as Editor, text: () => state.doc.textBetween(0, state.doc.content.size, "\n") };
}

function hooksOf(over: Partial<{ same: boolean; dirty: boolean; saveOk: boolean }> = {}) {
  const log: string[] = [];
  let dirty = over.dirty ?? false;
  return {
    log,
    hooks: {
      stillSame: () => over.same ?? true,
      isDirty: () => dirty,
      save: async () => {
        log.push("save");
        if (over.saveOk === false) return false;
        dirty = false;
        return true;
      },
      note: (t: string) => log.push(`note ${t}`),
      onApplied: () => log.push("applied"),
      changed: CHANGED,
    },
  };
}

const q = (ids: number[], kind: string, suggestion: string) => ({ ids, question: "?", kind, hint: "", suggestion, source: "" });

beforeEach(() => api.fillQuestions.mockReset());

describe("fill-in without the dialog", () => {
  it("answers with suggestions only, in one step, then saves", async () => {
    const { editor, text } = fakeEditor(`工期：${T}天`, `到场：${T}；经理：${T}`);
    api.fillQuestions.mockResolvedValue([q([0], "param", " 150 "), q([1], "commit", ""), q([2], "company", "张三")]);
    const { hooks, log } = hooksOf({ dirty: false });
    const qs = await autoFill(editor, 7, { ...hooks, isDirty: () => true });
    expect(text()).toBe(`工期：150天\n到场：${T}；经理：张三`);
    expect(qs).toHaveLength(3);
    expect(api.fillQuestions.mock.calls[0][0]).toBe(7);
    const items = api.fillQuestions.mock.calls[0][1] as Array<Record<string, unknown>>;
    expect(items.map((i) => i.id)).toEqual([0, 1, 2]);
    expect(items.every((i) => !("from" in i) && !("to" in i))).toBe(true);
    expect(log).toEqual(["note AI 正在整理 3 处待补要填什么…", "applied", "note 保存…", "save"]);
  });

  it.each([
    { name: "dirty body", dirty: true, saves: ["save"] },
    { name: "clean body", dirty: false, saves: [] },
  ])("no placeholders, $name: no request, saved only when dirty", async ({ dirty, saves }) => {
    const { editor } = fakeEditor("正文没有待补。");
    const { hooks, log } = hooksOf({ dirty });
    expect(await autoFill(editor, 7, hooks)).toEqual([]);
    expect(api.fillQuestions).not.toHaveBeenCalled();
    expect(log).toEqual(saves);
  });

  it("a page that moved on while the questions came back is not written", async () => {
    const { editor, text } = fakeEditor(`工期：${T}天`);
    let same = true;
    api.fillQuestions.mockImplementation(async () => {
      same = false;
      return [q([0], "param", "150")];
    });
    const { hooks, log } = hooksOf();
    await expect(autoFill(editor, 7, { ...hooks, stillSame: () => same })).rejects.toThrow(CHANGED);
    expect(text()).toBe(`工期：${T}天`);
    expect(log).not.toContain("save");
  });

  it.each([
    { name: "no editor", editor: null, projectId: 7 },
    { name: "no project", editor: fakeEditor(T).editor, projectId: null },
  ])("$name: refused before any request", async ({ editor, projectId }) => {
    await expect(autoFill(editor, projectId, hooksOf().hooks)).rejects.toThrow(CHANGED);
    expect(api.fillQuestions).not.toHaveBeenCalled();
  });

  it("a refused save ends the step", async () => {
    const { editor } = fakeEditor(`工期：${T}天`);
    api.fillQuestions.mockResolvedValue([q([0], "param", "150")]);
    await expect(autoFill(editor, 7, { ...hooksOf({ saveOk: false }).hooks, isDirty: () => true })).rejects.toThrow("正文没能保存");
  });

  it("suggested answers are trimmed and blank where none", () => {
    expect(suggestedAnswers([q([0], "param", " 3 "), q([1], "other", ""), { ...q([2], "x", ""), suggestion: undefined as unknown as string }])).toEqual(["3", "", ""]);
  });
});
