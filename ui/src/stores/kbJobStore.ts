import { kbApi } from "../api";
import { fileNameOf } from "../ExportedAlert";
import { Observable, useObservable } from "./emitter";

/** Asks the user whether an import may spend what the question says; true goes on. */
export type ConfirmCost = (question: string) => Promise<boolean>;

/** The back end's refusal of an import whose embedding would take many paid calls: it asks first. */
export const EMBED_CONFIRM_MARK = "[CONFIRM_EMBED]";
/** The question of such a refusal, without the marker; null for any other refusal. */
export function embedCostQuestion(message: string): string | null {
  const at = message.indexOf(EMBED_CONFIRM_MARK);
  return at < 0 ? null : message.slice(at + EMBED_CONFIRM_MARK.length).trim();
}

export type KbEvent =
  | { kind: "rebuilt"; result: Record<string, unknown>; name?: string }
  | { kind: "rebuildFailed"; error: string }
  | { kind: "uploaded"; doc: Record<string, unknown> }
  | { kind: "uploadFailed"; error: string }
  | { kind: "uploadDeclined"; name: string };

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

  /** Imports the files one after another; a file whose embedding asks first is put to `confirm`, and imported again
   * confirmed, or left out. */
  async upload(paths: string[], companyId: number | null = null, confirm?: ConfirmCost) {
    if (this.state.uploading || paths.length === 0) return;
    this.set({ ...this.state, uploading: true });
    for (const p of paths) {
      try {
        const doc = (await this.api.addDocument(p, companyId)) as Record<string, unknown>;
        this.emit({ kind: "uploaded", doc });
      } catch (e) {
        const question = embedCostQuestion(msg(e));
        if (question === null) {
          this.emit({ kind: "uploadFailed", error: msg(e) });
        } else if (confirm && (await confirm(question))) {
          try {
            const doc = (await this.api.addDocument(p, companyId, true)) as Record<string, unknown>;
            this.emit({ kind: "uploaded", doc });
          } catch (again) {
            this.emit({ kind: "uploadFailed", error: msg(again) });
          }
        } else {
          this.emit({ kind: "uploadDeclined", name: fileNameOf(p) });
        }
      }
      this.set({ ...this.state, settleSeq: this.state.settleSeq + 1 });
    }
    this.set({ ...this.state, uploading: false });
  }
}

export const kbJobStore = new KbJobStore();
export const useKbJobs = () => useObservable(kbJobStore);
