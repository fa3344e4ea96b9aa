import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";
import { UpdatePillView } from "./UpdatePill";
import {
  CHECK_INTERVAL_MS,
  CHECK_UPDATE_EVENT,
  failureText,
  percentOf,
  sizeText,
  startUpdateTimers,
  UpdateFlow,
  type TimerHost,
  type UpdateDeps,
  type UpdateInfo,
} from "./updateFlow";

const flush = () => new Promise((r) => setTimeout(r, 0));

function fakeHost() {
  const listeners = new Map<string, Set<() => void>>();
  const host: TimerHost & { fire(name: string): void; count(name: string): number } = {
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (id) => clearInterval(id as ReturnType<typeof setInterval>),
    addEventListener: (n, fn) => {
      if (!listeners.has(n)) listeners.set(n, new Set());
      listeners.get(n)!.add(fn);
    },
    removeEventListener: (n, fn) => listeners.get(n)?.delete(fn),
    fire: (n) => listeners.get(n)?.forEach((fn) => fn()),
    count: (n) => listeners.get(n)?.size ?? 0,
  };
  return host;
}

function deps(over: Partial<UpdateDeps> = {}) {
  const log: string[] = [];
  const d: UpdateDeps = {
    check: async () => null,
    download: async () => null,
    cancel: async () => true,
    install: async () => null,
    info: (t) => log.push(`info:${t}`),
    success: (t) => log.push(`success:${t}`),
    error: (t) => log.push(`error:${t}`),
    warn: (t) => log.push(`warn:${t}`),
    announce: (u) => log.push(`announce:${u.version}`),
    installFailed: (t) => log.push(`installFailed:${t}`),
    ...over,
  };
  return { d, log };
}

const V029: UpdateInfo = { version: "0.2.9", notes: "修复", date: "2024-06-01T08:00:00Z" };

afterEach(() => vi.useRealTimers());

describe("update timers", () => {
  it("checks 5 s after start, then every 6 hours, and on the manual event", () => {
    vi.useFakeTimers();
    const calls: boolean[] = [];
    const host = fakeHost();
    const stop = startUpdateTimers({ check: async (m: boolean) => void calls.push(m) }, true, host);
    vi.advanceTimersByTime(4_999);
    expect(calls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(calls).toEqual([false]);
    vi.advanceTimersByTime(CHECK_INTERVAL_MS - 5_000 - 1);
    expect(calls).toEqual([false]);
    vi.advanceTimersByTime(1);
    expect(calls).toEqual([false, false]);
    expect(CHECK_INTERVAL_MS).toBe(21_600_000);
    vi.advanceTimersByTime(CHECK_INTERVAL_MS);
    expect(calls).toEqual([false, false, false]);
    host.fire(CHECK_UPDATE_EVENT);
    expect(calls).toEqual([false, false, false, true]);
    stop();
    expect(host.count(CHECK_UPDATE_EVENT)).toBe(0);
    vi.advanceTimersByTime(CHECK_INTERVAL_MS * 2);
    expect(calls.length).toBe(4);
  });

  it("runs nothing outside the shell", () => {
    vi.useFakeTimers();
    const calls: boolean[] = [];
    const host = fakeHost();
    startUpdateTimers({ check: async (m: boolean) => void calls.push(m) }, false, host);
    vi.advanceTimersByTime(CHECK_INTERVAL_MS * 2);
    expect(calls).toEqual([]);
    expect(host.count(CHECK_UPDATE_EVENT)).toBe(0);
  });
});

describe("update flow", () => {
  it("answers null: a manual check says up to date, an automatic one says nothing", async () => {
    const { d, log } = deps();
    const f = new UpdateFlow(d);
    await f.check(true);
    await f.check(false);
    expect(f.status).toBe("idle");
    expect(log).toEqual(["success:已是最新版本 v0.2.8"]);
  });

  it("downloads a found version at once and announces it once per version", async () => {
    let release!: () => void;
    const { d, log } = deps({
      check: async () => V029,
      download: (onProgress) =>
        new Promise((res) => {
          onProgress({ phase: "downloading", downloaded: 500, total: 1000 });
          release = () => {
            onProgress({ phase: "ready" });
            res(null);
          };
        }),
    });
    const f = new UpdateFlow(d);
    await f.check(false);
    expect(f.status).toBe("downloading");
    expect(percentOf(f.progress)).toBe(50);
    await f.check(true);
    expect(log).toEqual(["info:新版本正在后台下载"]);
    release();
    await flush();
    expect(f.status).toBe("ready");
    await f.check(true);
    expect(log).toEqual(["info:新版本正在后台下载", "announce:0.2.9", "info:新版本已下载好，点顶栏版本号即可重启更新"]);
    // Through "ready" again for the same version: no second notification.
    f.status = "failed";
    const again = f.download();
    release();
    await again;
    expect(f.status).toBe("ready");
    expect(log.filter((l) => l.startsWith("announce")).length).toBe(1);
  });

  it("a failed download shows on the pill and a retry downloads again", async () => {
    let fail = true;
    const { d } = deps({
      check: async () => V029,
      download: async () => {
        if (fail) throw new Error("下载更新失败: 签名校验失败（签名与更新包内容不符）");
        return null;
      },
    });
    const f = new UpdateFlow(d);
    await f.check(false);
    await flush();
    expect(f.status).toBe("failed");
    expect(f.error).toBe("下载更新失败: 签名校验失败（签名与更新包内容不符）");
    fail = false;
    await f.download();
    expect(f.status).toBe("ready");
    expect(f.error).toBeNull();
  });

  it("a cancelled download waits for a manual check or a click, not for the automatic checks", async () => {
    let stop: (e: Error) => void = () => undefined;
    let downloads = 0;
    const { d, log } = deps({
      check: async () => V029,
      download: () => {
        downloads += 1;
        return downloads === 1 ? new Promise((_, reject) => (stop = reject)) : Promise.resolve(null);
      },
      cancel: async () => {
        stop(new Error("下载更新失败: 已取消下载"));
        return true;
      },
    });
    const f = new UpdateFlow(d);
    await f.check(false);
    expect(f.status).toBe("downloading");
    await f.cancel();
    await flush();
    expect(f.status).toBe("cancelled");
    expect(f.error).toBeNull();
    expect(log).toContain("info:已取消下载更新，可点顶栏版本号重新下载");
    await f.check(false);
    expect(downloads).toBe(1);
    await f.check(true);
    await flush();
    expect(downloads).toBe(2);
    expect(f.status).toBe("ready");
  });

  it("a cancel outside a download asks nothing of the back end", async () => {
    const cancel = vi.fn(async () => false);
    const f = new UpdateFlow(deps({ cancel }).d);
    await f.cancel();
    expect(cancel).not.toHaveBeenCalled();
  });

  it("a refused check goes back to failed or idle; only a manual one shows it", async () => {
    const { d, log } = deps({ check: async () => Promise.reject(new Error("检查更新失败: 网络超时")) });
    const f = new UpdateFlow(d);
    await f.check(false);
    expect(f.status).toBe("idle");
    f.status = "failed";
    await f.check(true);
    expect(f.status).toBe("failed");
    expect(log).toEqual(["warn:[updater] 自动检查失败", "error:检查更新失败: 网络超时"]);
  });

  it("a refused install opens the failure dialog and offers the retry", async () => {
    const { d, log } = deps({ install: async () => Promise.reject(new Error("安装更新失败: 当前安装位置不能自动更新，请到官网下载安装包手动更新")) });
    const f = new UpdateFlow(d);
    f.update = V029;
    f.status = "ready";
    await f.install();
    expect(f.status).toBe("failed");
    expect(log[log.length - 1]).toBe("installFailed:安装更新失败: 当前安装位置不能自动更新，请到官网下载安装包手动更新");
  });

  it("two checks do not overlap", async () => {
    let calls = 0;
    let answer!: (v: null) => void;
    const { d } = deps({ check: () => ((calls += 1), new Promise((r) => (answer = r))) });
    const f = new UpdateFlow(d);
    const first = f.check(false);
    await f.check(true);
    expect(calls).toBe(1);
    answer(null);
    await first;
  });
});

describe("helpers and drawing", () => {
  it("percent and sizes", () => {
    expect(percentOf(null)).toBeNull();
    expect(percentOf({ phase: "downloading", downloaded: 10, total: null })).toBeNull();
    expect(percentOf({ phase: "downloading", downloaded: 10, total: 0 })).toBeNull();
    expect(percentOf({ phase: "downloading", downloaded: 999, total: 1000 })).toBe(99);
    expect(percentOf({ phase: "downloading", downloaded: 2000, total: 1000 })).toBe(100);
    expect(percentOf({ phase: "ready" })).toBeNull();
    expect(sizeText(1_572_864)).toBe("1.5 MB");
    expect([new Error("x"), "y"].map(failureText)).toEqual(["x", "y"]);
  });

  it("outside the shell the pill shows v0.2.8 and is disabled", () => {
    const html = renderToStaticMarkup(
      <UpdatePillView status="idle" update={null} progress={null} error={null} desktop={false} />,
    );
    expect(html).toContain("v0.2.8");
    expect(html).toMatch(/<button[^>]*disabled=""/);
    expect(html).toContain('data-doc="app-version"');
    const inside = renderToStaticMarkup(<UpdatePillView status="idle" update={null} progress={null} error={null} desktop />);
    expect(inside).not.toMatch(/<button[^>]*disabled=""/);
  });

  it("draws the download, ready and failed states", () => {
    const dl = renderToStaticMarkup(
      <UpdatePillView status="downloading" update={V029} progress={{ phase: "downloading", downloaded: 5, total: null }} error={null} desktop />,
    );
    expect(dl).toContain("v0.2.9");
    expect(dl).toContain("…");
    const ready = renderToStaticMarkup(<UpdatePillView status="ready" update={V029} progress={null} error={null} desktop />);
    expect(ready).toContain("v0.2.9 · 重启更新");
    const failed = renderToStaticMarkup(<UpdatePillView status="failed" update={V029} progress={null} error="x" desktop />);
    expect(failed).toContain("v0.2.9 · 下载失败，重试");
    const cancelled = renderToStaticMarkup(<UpdatePillView status="cancelled" update={V029} progress={null} error={null} desktop />);
    expect(cancelled).toContain("v0.2.9 · 已取消，点击下载");
  });
});
