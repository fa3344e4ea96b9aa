import { kbApi } from "../api";
import { Observable, useObservable } from "./emitter";

export type KbEvent =
  | { kind: "rebuilt"; result: Record<string, unknown>; name?: string }
  | { kind: "rebuildFailed"; error: string }
  | { kind: "uploaded"; doc: Record<string, unknown> }
  | { kind: "uploadFailed"; error: string };

export interface KbState {
  rebuilding: boolean;
  progress?: unknown;
  rebuildErr?: string;
  uploading: boolean;
  settleSeq: number;
  rebuildDocId?: number;
  rebuildDocName?: string;
}

const msg = (e: unknown) => (e instanceof Error ? e.message : String(e));

export class KbJobStore extends Observable<KbState> {
  private listeners = new Set<(e: KbEvent) => void>();
  constructor(private api = { revectorize: kbApi.revectorize, revectorizeCancel: kbApi.revectorizeCancel, addDocument: kbApi.addDocument }) {
    super({ rebuilding: false, uploading: false, settleSeq: 0 });
  }
  private emit(e: KbEvent) {
    for (const l of [...this.listeners]) l(e);
  }
  onEvent(fn: (e: KbEvent) => void) {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  async rebuild(doc?: { id: number; name: string }) {
    if (this.state.rebuilding) return;
    this.set({ ...this.state, rebuilding: true, rebuildDocId: doc?.id, rebuildDocName: doc?.name, rebuildErr: undefined, progress: undefined });
    let err: string | undefined;
    try {
      const res = (await this.api.revectorize({
        docId: doc?.id ?? null,
        onProgress: (p: unknown) => this.set({ ...this.state, progress: p }),
      })) as Record<string, unknown>;
      if (Number(res?.failed ?? 0) > 0) err = String(res.error ?? "");
      this.emit({ kind: "rebuilt", result: res, name: doc?.name });
    } catch (e) {
      err = msg(e);
      this.emit({ kind: "rebuildFailed", error: err });
    }
    this.set({ ...this.state, rebuilding: false, rebuildDocId: undefined, rebuildDocName: undefined, progress: undefined, rebuildErr: err, settleSeq: this.state.settleSeq + 1 });
  }

  async stopRebuild() {
    try {
      await this.api.revectorizeCancel(this.state.rebuildDocId ?? null);
    } catch {
      /* ignored */
    }
  }

  clearRebuildErr() {
    this.set({ ...this.state, rebuildErr: undefined });
  }

  async upload(paths: string[], companyId: number | null = null) {
    if (this.state.uploading || paths.length === 0) return;
    this.set({ ...this.state, uploading: true });
    for (const p of paths) {
      try {
        const doc = (await this.api.addDocument(p, companyId)) as Record<string, unknown>;
        this.emit({ kind: "uploaded", doc });
      } catch (e) {
        this.emit({ kind: "uploadFailed", error: msg(e) });
      }
      this.set({ ...this.state, settleSeq: this.state.settleSeq + 1 });
    }
    this.set({ ...this.state, uploading: false });
  }
}

export const kbJobStore = new KbJobStore();
export const useKbJobs = () => useObservable(kbJobStore);
