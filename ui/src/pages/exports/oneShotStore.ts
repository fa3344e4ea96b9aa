// One-shot runs per project and type; a run outlives its dialog.
import { useSyncExternalStore } from "react";
import type { OneShotOutcome, Step } from "./pipeline";

export interface OneShotRun {
  phase: "setup" | "running" | "done";
  steps: Step[];
  outcome: OneShotOutcome | null;
}

let runs: Record<string, OneShotRun> = {};
const listeners = new Set<() => void>();

export const oneShotStore = {
  key: (projectId: number, docType: string) => `${projectId}:${docType}`,
  get: () => runs,
  subscribe(fn: () => void) {
    listeners.add(fn);
    return () => listeners.delete(fn);
  },
  patch(key: string, p: Partial<OneShotRun>) {
    const cur = runs[key] ?? { phase: "setup", steps: [], outcome: null };
    runs = { ...runs, [key]: { ...cur, ...p } };
    listeners.forEach((l) => l());
  },
};

export function useOneShotRun(key: string | null): OneShotRun {
  const all = useSyncExternalStore(oneShotStore.subscribe, oneShotStore.get, oneShotStore.get);
  return (key && all[key]) || { phase: "setup", steps: [], outcome: null };
}
