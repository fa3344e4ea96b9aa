// While the one-shot pipeline writes a body, the editor of that body is read-only.
// The pipeline holds the lock; the editor reads it and shows the banner.
import { useSyncExternalStore } from "react";

export interface WriteTarget {
  projectId: number;
  docType: string;
  documentId: number;
  version: number;
}

export interface LockState {
  target: WriteTarget | null;
  step: string | null;
}

export const CHANGED_DURING_RUN = "正文在此期间有改动，这一步没有写入，可单独重做";
export const READ_ONLY_BANNER = "一键成稿正在写入正文，编辑器暂时只读；跑完会自动解除";

let state: LockState = { target: null, step: null };
const listeners = new Set<() => void>();
const emit = () => listeners.forEach((l) => l());

export const pipelineLock = {
  get: (): LockState => state,
  subscribe(fn: () => void): () => void {
    listeners.add(fn);
    return () => listeners.delete(fn);
  },
  hold(target: WriteTarget, step: string) {
    state = { target, step };
    emit();
  },
  /** Records the version the pipeline itself just wrote, so its next write is not refused. */
  advance(version: number) {
    if (!state.target) return;
    state = { ...state, target: { ...state.target, version } };
    emit();
  },
  release() {
    state = { target: null, step: null };
    emit();
  },
};

/** Whether the editor of this project, type and document must stay read-only. */
export function isLocked(s: LockState, projectId: number | null, docType: string, documentId: number | null | undefined): boolean {
  const t = s.target;
  return !!t && t.projectId === projectId && t.docType === docType && (documentId == null || t.documentId === documentId);
}

/** A write may go ahead only onto the same project, type, document and version that the run started from. */
export function sameTarget(expected: WriteTarget, current: Partial<WriteTarget> | null | undefined): boolean {
  return (
    !!current &&
    current.projectId === expected.projectId &&
    current.docType === expected.docType &&
    current.documentId === expected.documentId &&
    current.version === expected.version
  );
}

export function usePipelineLock(): LockState {
  return useSyncExternalStore(pipelineLock.subscribe, pipelineLock.get, pipelineLock.get);
}
