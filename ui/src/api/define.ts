import { callCommand, type ProgressFn } from "./client";

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type Method = (...args: any[]) => Promise<any>;

/**
 * Builds an API method from "command key key? key=default": positional
 * parameters map to the keys in order; a value left out is sent as null (or its
 * default), never omitted.
 */
export function method(spec: string): Method {
  const [command, ...params] = spec.trim().split(/\s+/);
  const keys = params.map((p) => {
    const eq = p.indexOf("=");
    if (eq >= 0) return { key: p.slice(0, eq), def: JSON.parse(p.slice(eq + 1)) as unknown };
    return { key: p.replace(/\?$/, ""), def: null as unknown };
  });
  return (...vals: unknown[]) => {
    const args: Record<string, unknown> = {};
    keys.forEach(({ key, def }, i) => {
      const v = vals[i];
      args[key] = v === undefined || v === null ? def : v;
    });
    return callCommand(command, args);
  };
}

export function family<K extends string>(specs: Record<K, string>): Record<K, Method> {
  const out = {} as Record<K, Method>;
  for (const k of Object.keys(specs) as K[]) out[k] = method(specs[k]);
  return out;
}

/** A command with a progress channel: fixed arguments plus the callback. */
export function withProgress(command: string, args: Record<string, unknown>, onProgress?: ProgressFn) {
  return callCommand(command, args, onProgress ?? (() => undefined));
}

export const orNull = <T>(v: T | undefined | null): T | null => (v === undefined ? null : v);
