import { afterEach, describe, expect, it, vi } from "vitest";
import { callCommand, isDesktop, refusalText, type ShellBridge } from "./client";
import { tenderApi, bidApi, systemApi } from "./index";

function installBridge(invoke: ShellBridge["invoke"]) {
  const channels = new Map<number, (m: unknown) => void>();
  let next = 1;
  const bridge: ShellBridge = {
    invoke,
    shell: async () => null,
    channel(cb) {
      const id = next++;
      channels.set(id, cb);
      return { id, value: `__CHANNEL__:${id}`, close: () => channels.delete(id) };
    },
  };
  (globalThis as { window?: unknown }).window = { __VORLA__: bridge };
  return channels;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("callCommand", () => {
  it("refuses outside the desktop shell with the desktop-runtime text", async () => {
    expect(isDesktop()).toBe(false);
    await expect(callCommand("store_health")).rejects.toThrow(/^命令「store_health」需在桌面端运行（当前为浏览器预览，无/);
  });

  it.each([
    ["文本拒绝", "文本拒绝"],
    [{ message: "对象拒绝" }, "对象拒绝"],
    [{ code: 7 }, '{"code":7}'],
    [42, "42"],
  ])("turns the refusal %j into the text %s", async (refusal, text) => {
    installBridge(async () => {
      throw refusal;
    });
    await expect(callCommand("x")).rejects.toThrow(text);
    expect(refusalText(refusal)).toBe(text);
  });

  it("passes a fresh channel under onProgress and delivers messages in order", async () => {
    const seen: unknown[] = [];
    const channels = installBridge(async (_cmd, args) => {
      const id = Number(String(args!.onProgress).split(":")[1]);
      for (const n of [1, 2, 3]) channels.get(id)!({ n });
      return "done";
    });
    const r = await tenderApi.parseFile(5, { onProgress: (m) => seen.push(m) });
    expect(r).toBe("done");
    expect(seen).toEqual([{ n: 1 }, { n: 2 }, { n: 3 }]);
    expect(channels.size).toBe(0); // closed after the answer
  });
});

describe("API families", () => {
  it("sends absent values as null and applies defaults", async () => {
    const calls: Array<[string, unknown]> = [];
    installBridge(async (cmd, args) => {
      calls.push([cmd, args]);
      return null;
    });
    await tenderApi.listProjects();
    await tenderApi.ocrEstimate(3);
    await bidApi.saveContent(1, "<p/>");
    await bidApi.aiInstruct("t", "i", undefined, "");
    await bidApi.exportWord(1, "technical", "/tmp/a.docx");
    await systemApi.settingSet("ui.currentProjectId", "7");
    expect(calls).toEqual([
      ["tender_list_projects", { filter: null }],
      ["tender_ocr_estimate", { fileId: 3, pages: null, engine: "local" }],
      ["bid_save_content", { id: 1, content: "<p/>", expectedVersion: null, reason: "manual" }],
      ["bid_ai_instruct", { text: "t", instruction: "i", projectId: null, chapter: null }],
      ["bid_export_word", { projectId: 1, docType: "technical", savePath: "/tmp/a.docx", draft: false }],
      ["setting_set", { key: "ui.currentProjectId", value: "7" }],
    ]);
  });

  it("parseFile defaults its confirmation flags to false", async () => {
    const spy = vi.fn(async (_c: string, _a?: Record<string, unknown>) => ({ items: [] as unknown[] }));
    installBridge(spy);
    await tenderApi.parseFile(9);
    expect(spy.mock.calls[0][0]).toBe("tender_parse_file");
    expect(spy.mock.calls[0][1]).toMatchObject({ fileId: 9, confirmScanned: false, confirmCost: false });
  });
});
