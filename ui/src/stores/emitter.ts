import { useSyncExternalStore } from "react";

/** A tiny observable value for stores that outlive pages. */
export class Observable<S> {
  private subs = new Set<() => void>();
  constructor(protected state: S) {}
  get = (): S => this.state;
  subscribe = (fn: () => void): (() => void) => {
    this.subs.add(fn);
    return () => this.subs.delete(fn);
  };
  protected set(next: S) {
    this.state = next;
    for (const l of [...this.subs]) l();
  }
}

export function useObservable<S>(o: Observable<S>): S {
  return useSyncExternalStore(o.subscribe, o.get, o.get);
}
