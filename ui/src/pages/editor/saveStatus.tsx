// The save state shown around the body (unsaved flag, last automatic save, the version on the
// save button, the button's spinner) and the body's character count live in small stores of their
// own: a keystroke, a save or the count read again after a pause redraws these few elements, not
// the whole editor page with its toolbar and side panes.
import { useSyncExternalStore, type ReactNode } from "react";

export interface SaveStatus {
  dirty: boolean;
  /** Time of the last automatic save (HH:mm) since the body was opened or saved by hand. */
  lastAuto: string | null;
  /** Version of the stored body; null before one is loaded. */
  version: number | null;
  saving: boolean;
}

/** A few fields; its followers are told only when one of them changes. */
export interface FieldStore<T extends object> {
  get(): T;
  set(patch: Partial<T>): void;
  subscribe(fn: () => void): () => void;
}

export function createFieldStore<T extends object>(initial: T): FieldStore<T> {
  let state = initial;
  const subs = new Set<() => void>();
  return {
    get: () => state,
    set(patch) {
      const next = { ...state, ...patch };
      if ((Object.keys(next) as Array<keyof T>).every((k) => next[k] === state[k])) return;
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

export type SaveStatusStore = FieldStore<SaveStatus>;

export function createSaveStatus(): SaveStatusStore {
  return createFieldStore<SaveStatus>({ dirty: false, lastAuto: null, version: null, saving: false });
}

/** One field of a store, following it. */
export function useField<T extends object, K extends keyof T>(store: FieldStore<T>, key: K): T[K] {
  return useSyncExternalStore(store.subscribe, () => store.get()[key]);
}

// The places left to fill stay the page's own: they change rarely, and they decide which of the
// toolbar's buttons are there at all.
export interface BodyCounts {
  /** Characters of the body's text. */
  chars: number;
}

export type BodyCountsStore = FieldStore<BodyCounts>;

export function createBodyCounts(): BodyCountsStore {
  return createFieldStore<BodyCounts>({ chars: 0 });
}

/** Renders `children` with the body's character count. */
export function WithChars({ store, children }: { store: BodyCountsStore; children: (chars: number) => ReactNode }) {
  const chars = useField(store, "chars");
  return <>{children(chars)}</>;
}

/** " · 未保存" while the body has unsaved changes, else the last automatic save if any. */
export function SaveFlag({ store }: { store: SaveStatusStore }) {
  const dirty = useField(store, "dirty");
  const lastAuto = useField(store, "lastAuto");
  if (dirty) return <span style={{ color: "#d48806" }} data-testid="dirty-flag"> · 未保存</span>;
  return lastAuto ? <span style={{ color: "#389e0d" }} data-testid="autosaved"> · 已自动保存 {lastAuto}</span> : null;
}

/** Renders `children` with the stored body's version. */
export function WithVersion({ store, children }: { store: SaveStatusStore; children: (version: number | null) => ReactNode }) {
  const version = useField(store, "version");
  return <>{children(version)}</>;
}

/** Renders `children` with whether a save by hand is running. */
export function WithSaving({ store, children }: { store: SaveStatusStore; children: (saving: boolean) => ReactNode }) {
  const saving = useField(store, "saving");
  return <>{children(saving)}</>;
}
