// Byte answers of commands (page images). Inside the shell they arrive as a
// one-shot address the page fetches, so the bytes never pass through JSON; an
// older shell answers a JSON list of numbers, which is turned into a blob here.
import { bridge, callCommand, refusalText } from "../api/client";

/** The bytes a command answers, as a blob of the given type. */
export async function commandBytes(command: string, args: Record<string, unknown>, type: string): Promise<Blob> {
  const b = bridge();
  if (b?.invokeBytes) {
    let url: string;
    try {
      url = await b.invokeBytes(command, args);
    } catch (e) {
      throw new Error(refusalText(e));
    }
    const res = await fetch(url);
    if (!res.ok) throw new Error(`读取数据失败（${res.status}）`);
    const blob = await res.blob();
    return blob.type ? blob : new Blob([blob], { type });
  }
  const list = await callCommand<number[]>(command, args);
  return new Blob([Uint8Array.from(list ?? [])], { type });
}

/** A small cache of pending or finished loads, oldest dropped first. */
export class LoadCache<T> {
  private map = new Map<string, Promise<T>>();
  constructor(private limit: number) {}
  get(key: string, load: () => Promise<T>): Promise<T> {
    const hit = this.map.get(key);
    if (hit) return hit;
    const p = load();
    this.map.set(key, p);
    p.catch(() => this.map.delete(key));
    while (this.map.size > this.limit) this.map.delete(this.map.keys().next().value as string);
    return p;
  }
  size() {
    return this.map.size;
  }
}
