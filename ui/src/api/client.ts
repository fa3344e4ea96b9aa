// The one way from the page into the back end: named commands through the
// desktop shell's bridge. Every refusal becomes an Error whose message is the
// back end's own text.

export interface Channel {
  id: number;
  value: string;
  close(): void;
}

/**
 * The shell's page bridge. Arguments travel as JSON text (an object is
 * stringified; a string is sent as it is) and are read by the back end exactly
 * as `vorla-cli` reads its argument; `invokeText` answers the answer's JSON
 * text byte for byte, `invoke` the parsed value.
 */
export interface ShellBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  invokeText?(command: string, args?: Record<string, unknown> | string): Promise<string>;
  shell(op: string, args?: Record<string, unknown>): Promise<unknown>;
  channel(onMessage: (msg: unknown) => void): Channel;
  /** Files dragged over the window: enter, over, drop (with paths) and leave; answers the unsubscribe. */
  onDragDrop?(fn: (ev: { type: "enter" | "over" | "drop" | "leave"; x: number; y: number; paths?: string[] }) => void):
    | (() => void)
    | Promise<() => void>;
  /** A byte answer of a command as a one-shot address the page can fetch. */
  invokeBytes?(command: string, args?: Record<string, unknown>): Promise<string>;
  automation?: boolean;
}

declare global {
  interface Window {
    __VORLA__?: ShellBridge;
  }
}

export function bridge(): ShellBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__VORLA__;
}

/** True when the page runs inside the desktop shell. */
export function isDesktop(): boolean {
  return bridge() !== undefined;
}

/** Turns any refusal into its text: a text as it is, an error's message, anything else as JSON. */
export function refusalText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  if (e && typeof e === "object" && typeof (e as { message?: unknown }).message === "string")
    return (e as { message: string }).message;
  try {
    return JSON.stringify(e) ?? String(e);
  } catch {
    return String(e);
  }
}

export function desktopOnlyMessage(command: string): string {
  return `命令「${command}」需在桌面端运行（当前为浏览器预览，无桌面端运行时）`;
}

/** Marks a progress callback inside the argument object (key `onProgress`). */
export const PROGRESS = Symbol("progress");
export type ProgressFn<T = unknown> = (msg: T) => void;

export async function callCommand<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  onProgress?: ProgressFn,
): Promise<T> {
  const b = bridge();
  if (!b) throw new Error(desktopOnlyMessage(command));
  let channel: Channel | undefined;
  let sent = args;
  if (onProgress !== undefined || PROGRESS in args) {
    channel = b.channel((m) => onProgress?.(m));
    sent = { ...args, onProgress: channel.value };
  }
  // Under automation the browser tests read what the page sent (the bridge itself is frozen).
  if (b.automation) ((window as unknown as { __vorlaCalls?: unknown[] }).__vorlaCalls ??= []).push([command, JSON.parse(JSON.stringify(sent))]);
  try {
    return (await b.invoke(command, sent)) as T;
  } catch (e) {
    throw new Error(refusalText(e));
  } finally {
    channel?.close();
  }
}

/** Operations of the shell itself (window buttons, dialogs); outside the shell they do nothing. */
export async function shellOp<T = unknown>(op: string, args: Record<string, unknown> = {}): Promise<T | null> {
  const b = bridge();
  if (!b) return null;
  try {
    return (await b.shell(op, args)) as T;
  } catch (e) {
    throw new Error(refusalText(e));
  }
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** Native open dialog: one path, a list with `multiple`, or null when cancelled. */
export function openDialog(opts: { multiple?: boolean; directory?: boolean; filters?: DialogFilter[]; title?: string } = {}) {
  return shellOp<string | string[] | null>("dialog.open", opts as Record<string, unknown>);
}

/** Native save dialog: a path, or null when cancelled. */
export function saveDialog(opts: { defaultPath?: string; filters?: DialogFilter[]; title?: string } = {}) {
  return shellOp<string | null>("dialog.save", opts as Record<string, unknown>);
}

export const windowActions = {
  minimize: () => shellOp("window.minimize").catch(() => null),
  toggleMaximize: () => shellOp("window.toggleMaximize").catch(() => null),
  close: () => shellOp("window.close").catch(() => null),
  startDrag: () => shellOp("window.startDrag").catch(() => null),
};

/** Development build: the application identifier ends in ".dev". */
export async function isDevBuild(): Promise<boolean> {
  try {
    const id = await shellOp<string>("app.identifier");
    return typeof id === "string" && id.endsWith(".dev");
  } catch {
    return false;
  }
}
