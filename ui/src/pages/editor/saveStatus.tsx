// The save state shown around the body (unsaved flag, last automatic save, the version on the
// save button, the button's spinner) lives in a small store of its own: a keystroke or a save
// redraws these few elements, not the whole editor page with its toolbar and side panes.
import { useSyncExternalStore, type ReactNode } from "react";

export interface SaveStatus {
  dirty: boolean;
  /** Time of the last automatic save (HH:mm) since the body was opened or saved by hand. */
  lastAuto: string | null;
  /** Version of the stored body; null before one is loaded. */
  version: number | null;
  saving: boolean;
}

export interface SaveStatusStore {
  get(): SaveStatus;
  set(patch: Partial<SaveStatus>): void;
  subscribe(fn: () => void): () => void;
}

export function createSaveStatus(): SaveStatusStore {
  let state: SaveStatus = { dirty: false, lastAuto: null, version: null, saving: false };
  const subs = new Set<() => void>();
  return {
    get: () => state,
    set(patch) {
      const next = { ...state, ...patch };
      if ((Object.keys(next) as Array<keyof SaveStatus>).every((k) => next[k] === state[k])) return;
      state = next;
      for (const f of [...subs]) f();
    },
    subscribe(fn) {
      subs.add(fn);
      return () => {
        subs.delete(fn);
      };
    },
  };
}

/** One field of the store, following it. */
export function useSaveField<K extends keyof SaveStatus>(store: SaveStatusStore, key: K): SaveStatus[K] {
  return useSyncExternalStore(store.subscribe, () => store.get()[key]);
}

/** " · 未保存" while the body has unsaved changes, else the last automatic save if any. */
export function SaveFlag({ store }: { store: SaveStatusStore }) {
  const dirty = useSaveField(store, "dirty");
  const lastAuto = useSaveField(store, "lastAuto");
  if (dirty) return <span style={{ color: "#d48806" }} data-testid="dirty-flag"> · 未保存</span>;
  return lastAuto ? <span style={{ color: "#389e0d" }} data-testid="autosaved"> · 已自动保存 {lastAuto}</span> : null;
}

/** Renders `children` with the stored body's version. */
export function WithVersion({ store, children }: { store: SaveStatusStore; children: (version: number | null) => ReactNode }) {
  const version = useSaveField(store, "version");
  return <>{children(version)}</>;
}

/** Renders `children` with whether a save by hand is running. */
export function WithSaving({ store, children }: { store: SaveStatusStore; children: (saving: boolean) => ReactNode }) {
  const saving = useSaveField(store, "saving");
  return <>{children(saving)}</>;
}
