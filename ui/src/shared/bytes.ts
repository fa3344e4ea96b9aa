// Byte answers of commands (page images). Inside the shell they arrive as a
// one-shot address the page fetches, so the bytes never pass through JSON; an
// older shell answers a JSON list of numbers, which is turned into a blob here.
import { bridge, callCommand, refusalText } from "../api/client";

/** An object URL holding the bytes a command answers; the caller revokes it. */
export async function commandBytesUrl(command: string, args: Record<string, unknown>, type: string): Promise<string> {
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
    return URL.createObjectURL(blob.type ? blob : new Blob([blob], { type }));
  }
  const list = await callCommand<number[]>(command, args);
  return URL.createObjectURL(new Blob([Uint8Array.from(list ?? [])], { type }));
}

/** A small cache of object URLs, oldest dropped (and revoked) first. */
export class UrlCache {
  private map = new Map<string, Promise<string>>();
  constructor(private limit: number) {}
  get(key: string, load: () => Promise<string>): Promise<string> {
    const hit = this.map.get(key);
    if (hit) return hit;
    const p = load();
    this.map.set(key, p);
    p.catch(() => this.map.delete(key));
    while (this.map.size > this.limit) {
      const [oldest, v] = this.map.entries().next().value as [string, Promise<string>];
      this.map.delete(oldest);
      v.then((u) => URL.revokeObjectURL(u)).catch(() => undefined);
    }
    return p;
  }
  size() {
    return this.map.size;
  }
}
