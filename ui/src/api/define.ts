import { callCommand, type ProgressFn } from "./client";
import type { CommandAnswers, CommandName } from "./answers";

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type Method<R = any> = (...args: any[]) => Promise<R>;

/** The command of a method spec ("tender_list_files projectId" -> "tender_list_files"). */
type CommandOf<S extends string> = S extends `${infer C} ${string}` ? C : S;
/** What the command of a method spec answers. */
export type AnswerOf<S extends string> = CommandOf<S> extends CommandName ? CommandAnswers[CommandOf<S>] : never;
/** Each spec's method, answering its command's answer type. */
export type Family<S extends Record<string, string>> = { [K in keyof S]: Method<AnswerOf<S[K]>> };

/** A command by name with its typed answer. */
export function send<C extends CommandName>(command: C, args: Record<string, unknown> = {}, onProgress?: ProgressFn) {
  return callCommand<CommandAnswers[C]>(command, args, onProgress);
}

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

export function family<const S extends Record<string, string>>(specs: S): Family<S> {
  const out = {} as Record<string, Method>;
  for (const k of Object.keys(specs)) out[k] = method(specs[k]);
  return out as Family<S>;
}

/** A command with a progress channel: fixed arguments plus the callback. */
export function withProgress<C extends CommandName>(command: C, args: Record<string, unknown>, onProgress?: ProgressFn) {
  return send(command, args, onProgress ?? (() => undefined));
}

export const orNull = <T>(v: T | undefined | null): T | null => (v === undefined ? null : v);
