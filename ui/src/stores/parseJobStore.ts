import { tenderApi } from "../api";
import { Observable, useObservable } from "./emitter";

export interface ParseProgress {
  phase: string;
  current: number;
  total: number;
  message: string;
  percent: number;
  [k: string]: unknown;
}
export interface ParseFlags {
  confirmScanned: boolean;
  confirmCost: boolean;
}
export type ParseSettled =
  | { flags: ParseFlags; ok: true; outcome: Record<string, unknown> }
  | { flags: ParseFlags; ok: false; error: string };

export interface ParseState {
  running: Record<number, { progress: ParseProgress; cancelling: boolean }>;
  settled: Record<number, ParseSettled>;
  started: Set<number>;
  settleSeq: number;
}

type SettleListener = (fileId: number, outcome: ParseSettled) => void;

export class ParseJobStore extends Observable<ParseState> {
  private settleListeners = new Set<SettleListener>();
  constructor(private api = { parseFile: tenderApi.parseFile, cancelParse: tenderApi.cancelParse }) {
    super({ running: {}, settled: {}, started: new Set(), settleSeq: 0 });
  }

  start(fileId: number, flags: Partial<ParseFlags> = {}) {
    if (this.state.running[fileId]) return;
    const f: ParseFlags = { confirmScanned: !!flags.confirmScanned, confirmCost: !!flags.confirmCost };
    const settled = { ...this.state.settled };
    delete settled[fileId];
    const started = new Set(this.state.started);
    started.add(fileId);
    this.set({
      ...this.state,
      settled,
      started,
      running: {
        ...this.state.running,
        [fileId]: { cancelling: false, progress: { phase: "extract", current: 0, total: 0, message: "正在启动解析…", percent: 0 } },
      },
    });
    this.api
      .parseFile(fileId, {
        ...f,
        onProgress: (p: unknown) => {
          const entry = this.state.running[fileId];
          if (!entry) return;
          this.set({ ...this.state, running: { ...this.state.running, [fileId]: { ...entry, progress: p as ParseProgress } } });
        },
      })
      .then(
        (outcome) => this.settle(fileId, { flags: f, ok: true, outcome: outcome as Record<string, unknown> }),
        (e: unknown) => this.settle(fileId, { flags: f, ok: false, error: e instanceof Error ? e.message : String(e) }),
      );
  }

  private settle(fileId: number, s: ParseSettled) {
    const running = { ...this.state.running };
    delete running[fileId];
    this.set({ ...this.state, running, settled: { ...this.state.settled, [fileId]: s }, settleSeq: this.state.settleSeq + 1 });
    for (const l of [...this.settleListeners]) l(fileId, s);
  }

  async cancel(fileId: number): Promise<boolean> {
    const entry = this.state.running[fileId];
    if (!entry) return false;
    this.set({ ...this.state, running: { ...this.state.running, [fileId]: { ...entry, cancelling: true } } });
    let ok = false;
    try {
      ok = !!(await this.api.cancelParse(fileId));
    } catch {
      ok = false;
    }
    const now = this.state.running[fileId];
    if (!ok && now) this.set({ ...this.state, running: { ...this.state.running, [fileId]: { ...now, cancelling: false } } });
    return ok;
  }

  take(fileId: number): ParseSettled | undefined {
    const s = this.state.settled[fileId];
    if (!s) return undefined;
    const settled = { ...this.state.settled };
    delete settled[fileId];
    this.set({ ...this.state, settled });
    return s;
  }

  onSettled(fn: SettleListener): () => void {
    this.settleListeners.add(fn);
    return () => this.settleListeners.delete(fn);
  }
}

export const parseJobStore = new ParseJobStore();
export const useParseJobs = () => useObservable(parseJobStore);
