// The update prompt's state: check, background download, install, and the
// timers that drive the automatic checks. Kept apart from the drawing so that
// its rules can be exercised without a window.

export type UpdateStatus = "idle" | "checking" | "downloading" | "ready" | "failed" | "cancelled" | "installing";

export interface UpdateInfo {
  version: string;
  notes: string | null;
  date: string | null;
}

export type UpdateProgress = { phase: "downloading"; downloaded: number; total: number | null } | { phase: "ready" };

export const RUNNING_VERSION = "0.2.8";
export const CHECK_UPDATE_EVENT = "vorla:check-update";
export const FIRST_CHECK_MS = 5_000;
export const CHECK_INTERVAL_MS = 21_600_000;
export const READY_NOTICE_KEY = "vorla-update-ready";

/** Asks the update prompt for a manual check (the settings page's "检查更新"). */
export function requestUpdateCheck(): void {
  window.dispatchEvent(new Event(CHECK_UPDATE_EVENT));
}

/** The text form of a refusal: the back end's message, without the script's "Error: " in front. */
export function failureText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Whole percent of a progress message, or null while unknown. */
export function percentOf(p: UpdateProgress | null): number | null {
  if (!p || p.phase !== "downloading" || p.total === null || p.total === undefined || p.total === 0) return null;
  return Math.min(100, Math.floor((p.downloaded / p.total) * 100));
}

/** A byte count as "12.3 MB". */
export function sizeText(bytes: number): string {
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

export interface UpdateDeps {
  check(): Promise<UpdateInfo | null>;
  download(onProgress: (p: UpdateProgress) => void): Promise<unknown>;
  /** Asks the running download to end; it then fails with "已取消下载". */
  cancel(): Promise<unknown>;
  install(): Promise<unknown>;
  info(text: string): void;
  success(text: string): void;
  error(text: string): void;
  warn(text: string, err: unknown): void;
  /** Shown once per version when its download is ready. */
  announce(update: UpdateInfo): void;
  installFailed(text: string): void;
}

export class UpdateFlow {
  status: UpdateStatus = "idle";
  update: UpdateInfo | null = null;
  progress: UpdateProgress | null = null;
  error: string | null = null;
  private inFlight = false;
  private cancelling = false;
  private announced: string | null = null;
  private listeners = new Set<() => void>();

  constructor(private deps: UpdateDeps) {}

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  private changed() {
    if (this.status === "ready" && this.update && this.update.version !== this.announced) {
      this.announced = this.update.version;
      this.deps.announce(this.update);
    }
    for (const fn of [...this.listeners]) fn();
  }

  async check(manual: boolean): Promise<void> {
    // A download the user stopped is not started again by the automatic checks, only by a manual one.
    if (this.status === "cancelled" && !manual) return;
    if (this.status === "downloading" || this.status === "ready" || this.status === "installing") {
      if (manual) this.deps.info(this.status === "ready" ? "新版本已下载好，点顶栏版本号即可重启更新" : "新版本正在后台下载");
      return;
    }
    if (this.inFlight) return;
    this.inFlight = true;
    const before = this.status;
    this.status = "checking";
    this.changed();
    try {
      const found = await this.deps.check();
      if (found === null || found === undefined) {
        this.update = null;
        this.status = "idle";
        this.changed();
        if (manual) this.deps.success(`已是最新版本 v${RUNNING_VERSION}`);
      } else {
        this.update = found;
        void this.download();
      }
    } catch (e) {
      this.status = before === "failed" ? "failed" : "idle";
      this.changed();
      if (manual) this.deps.error(failureText(e));
      else this.deps.warn("[updater] 自动检查失败", e);
    } finally {
      this.inFlight = false;
    }
  }

  /** The background download, also the retry after a failure or a cancel. */
  async download(): Promise<void> {
    this.status = "downloading";
    this.error = null;
    this.progress = null;
    this.cancelling = false;
    this.changed();
    try {
      await this.deps.download((p) => {
        this.progress = p;
        this.changed();
      });
      this.status = "ready";
    } catch (e) {
      if (this.cancelling) {
        this.status = "cancelled";
        this.deps.info("已取消下载更新，可点顶栏版本号重新下载");
      } else {
        this.error = failureText(e);
        this.status = "failed";
      }
    }
    this.cancelling = false;
    this.changed();
  }

  /** Stops the running download (the pill's "取消下载"). */
  async cancel(): Promise<void> {
    if (this.status !== "downloading" || this.cancelling) return;
    this.cancelling = true;
    try {
      await this.deps.cancel();
    } catch (e) {
      this.cancelling = false;
      this.deps.warn("[updater] 取消下载失败", e);
    }
  }

  async install(): Promise<void> {
    this.status = "installing";
    this.changed();
    try {
      await this.deps.install();
      this.deps.success("更新已安装，请重启应用");
    } catch (e) {
      this.status = "failed";
      this.error = failureText(e);
      this.changed();
      this.deps.installFailed(this.error);
    }
  }
}

export interface TimerHost {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
  addEventListener(name: string, fn: () => void): void;
  removeEventListener(name: string, fn: () => void): void;
}

/** Inside the shell: a first check after 5 s, one every 6 hours, and the manual-check event. */
export function startUpdateTimers(flow: Pick<UpdateFlow, "check">, desktop: boolean, host: TimerHost): () => void {
  if (!desktop) return () => undefined;
  const first = host.setTimeout(() => void flow.check(false), FIRST_CHECK_MS);
  const every = host.setInterval(() => void flow.check(false), CHECK_INTERVAL_MS);
  const onEvent = () => void flow.check(true);
  host.addEventListener(CHECK_UPDATE_EVENT, onEvent);
  return () => {
    host.clearTimeout(first);
    host.clearInterval(every);
    host.removeEventListener(CHECK_UPDATE_EVENT, onEvent);
  };
}
