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
  const all = useOneShotRuns();
  return (key && all[key]) || { phase: "setup", steps: [], outcome: null };
}

/** The hook's view of every run, for the volumes beside the one a dialog shows. */
export function useOneShotRuns(): Record<string, OneShotRun> {
  return useSyncExternalStore(oneShotStore.subscribe, oneShotStore.get, oneShotStore.get);
}

/**
 * The finished runs of the project's other volumes that exported files, in key order: a chained run that fails
 * on the second volume must not hide what the first one produced.
 */
export function otherVolumeOutcomes(all: Record<string, OneShotRun>, projectId: number, docType: string): Array<{ docType: string; outcome: OneShotOutcome }> {
  const mine = oneShotStore.key(projectId, docType);
  return Object.keys(all)
    .filter((k) => k !== mine && k.startsWith(`${projectId}:`))
    .sort()
    .flatMap((k) => {
      const o = all[k].outcome;
      return o && o.files.length > 0 ? [{ docType: k.slice(k.indexOf(":") + 1), outcome: o }] : [];
    });
}
