import { bidApi } from "../api";
import { Observable, useObservable } from "./emitter";

export interface GenJob {
  running: boolean;
  index: number;
  total: number;
  title: string;
  message: string;
  percent: number;
  live: string;
  doneCount: number;
  llmCalls: number;
  warnings: string[];
  error?: string;
  cancelled: boolean;
  completed: boolean;
  partial: boolean;
  plan?: { sections?: Array<{ idx: number; title?: string }> } & Record<string, unknown>;
  doneSeq: number;
  lastDocHtml: string;
  lastVersion?: number;
}

export const initialGenJob = (doneSeq = 0): GenJob => ({
  running: false, index: 0, total: 0, title: "", message: "", percent: 0, live: "", doneCount: 0, llmCalls: 0,
  warnings: [], error: undefined, cancelled: false, completed: false, partial: false, plan: undefined, doneSeq,
  lastDocHtml: "", lastVersion: undefined,
});

export interface RunOptions {
  onlySections?: number[];
  beforeStart?: () => Promise<void>;
}

type Listener = (key: string, job: GenJob) => void;
const msg = (e: unknown) => (e instanceof Error ? e.message : String(e));
const STOPPED = "已停止，已写好的章节保持不变";

export class GenJobStore extends Observable<Record<string, GenJob>> {
  private stops = new Set<string>();
  private listeners = new Set<Listener>();
  constructor(private api = { genPlan: bidApi.genPlan, genSection: bidApi.genSection, genCancel: bidApi.genCancel }) {
    super({});
  }

  static key(projectId: number, docType: string) {
    return `${projectId}:${docType}`;
  }

  private patch(key: string, p: Partial<GenJob>) {
    const cur = this.state[key] ?? initialGenJob();
    this.set({ ...this.state, [key]: { ...cur, ...p } });
  }

  private end(key: string, p: Partial<GenJob>) {
    this.patch(key, { ...p, running: false });
    const job = this.state[key];
    for (const l of [...this.listeners]) l(key, job);
  }

  async run(projectId: number, docType: string, options: RunOptions = {}) {
    const key = GenJobStore.key(projectId, docType);
    if (this.state[key]?.running) return;
    this.stops.delete(key);
    this.set({
      ...this.state,
      [key]: { ...initialGenJob(this.state[key]?.doneSeq ?? 0), running: true, partial: !!options.onlySections, message: "正在规划章节…" },
    });
    let plan: GenJob["plan"];
    try {
      if (options.beforeStart) await options.beforeStart();
      plan = (await this.api.genPlan(projectId, docType)) as GenJob["plan"];
    } catch (e) {
      this.end(key, { error: `规划章节失败：${msg(e)}` });
      return;
    }
    const sections = plan?.sections ?? [];
    const order = options.onlySections ?? sections.map((s) => s.idx);
    this.patch(key, { total: order.length, plan });
    let llmCalls = 0;
    let doneCount = 0;
    const warnings: string[] = [];
    for (let i = 0; i < order.length; i++) {
      if (this.stops.has(key)) {
        this.end(key, { cancelled: true, message: STOPPED, llmCalls, doneCount, warnings: [...warnings] });
        return;
      }
      const idx = order[i];
      const title = sections.find((s) => s.idx === idx)?.title ?? "";
      this.patch(key, { index: i + 1, title, live: "", percent: 0 });
      try {
        const ans = (await this.api.genSection(projectId, docType, idx, {
          onProgress: (p: unknown) => {
            const pr = p as { sectionTitle?: string; message?: string; percent?: number; phase?: string; delta?: string };
            const cur = this.state[key];
            if (!cur) return;
            this.patch(key, {
              index: i + 1,
              title: pr.sectionTitle ?? cur.title,
              message: pr.message ?? cur.message,
              percent: pr.percent ?? cur.percent,
              live: pr.phase === "streaming" ? cur.live + (pr.delta ?? "") : cur.live,
            });
          },
        })) as { llmCalls?: number; warnings?: string[]; sectionTitle?: string; cancelled?: boolean; docHtml?: string; version?: number };
        llmCalls += ans.llmCalls ?? 0;
        for (const w of ans.warnings ?? []) warnings.push(`${ans.sectionTitle ?? title}：${w}`);
        if (ans.cancelled) {
          this.end(key, { cancelled: true, message: STOPPED, llmCalls, doneCount, warnings: [...warnings] });
          return;
        }
        doneCount += 1;
        const cur = this.state[key];
        this.patch(key, {
          doneCount, llmCalls, warnings: [...warnings], doneSeq: cur.doneSeq + 1, lastDocHtml: ans.docHtml ?? "", lastVersion: ans.version,
        });
      } catch (e) {
        this.end(key, { llmCalls, doneCount, warnings: [...warnings], error: `第 ${i + 1} 章「${title}」生成失败：${msg(e)}` });
        return;
      }
    }
    this.end(key, { completed: true, percent: 100, message: "全部章节已写入正文" });
  }

  async cancel(projectId: number, docType: string) {
    const key = GenJobStore.key(projectId, docType);
    if (!this.state[key]?.running) return;
    this.stops.add(key);
    this.patch(key, { message: "正在停止…" });
    try {
      await this.api.genCancel(projectId, docType);
    } catch {
      /* the run ends at the next section anyway */
    }
  }

  reset(projectId: number, docType: string) {
    const key = GenJobStore.key(projectId, docType);
    const cur = this.state[key];
    if (!cur || cur.running) return;
    this.patch(key, { error: undefined, cancelled: false, completed: false, message: "", live: "", warnings: [] });
  }

  onSettled(fn: Listener): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }
}

export const genJobStore = new GenJobStore();

export function useGenJob(projectId: number | null | undefined, docType: string) {
  const all = useObservable(genJobStore);
  const has = projectId !== null && projectId !== undefined;
  const state = (has && all[GenJobStore.key(projectId, docType)]) || initialGenJob();
  return {
    state,
    run: (options?: RunOptions) => (has ? genJobStore.run(projectId, docType, options) : Promise.resolve()),
    cancel: () => (has ? genJobStore.cancel(projectId, docType) : Promise.resolve()),
    reset: () => (has ? genJobStore.reset(projectId, docType) : undefined),
  };
}
