// Reading the ZIP container of a Word document. Members are bounded by their
// declared size and by a total for the whole archive, so a hostile file cannot
// fill memory.
import { engineHost, type EngineHost } from "./host";

export const TOTAL_INFLATE_LIMIT = 512 * 1024 * 1024;

export class ZipError extends Error {}

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

export function crc32(b: Uint8Array): number {
  let c = 0xffffffff;
  for (let i = 0; i < b.length; i++) c = CRC_TABLE[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const utf8 = new TextDecoder("utf-8");

interface Entry {
  name: string;
  method: number;
  crc: number;
  compSize: number;
  size: number;
  localOffset: number;
}

function findEocd(b: Uint8Array, v: DataView): number {
  const last = b.length - 22;
  const stop = Math.max(0, b.length - 22 - 65535);
  for (let i = last; i >= stop; i--) {
    if (v.getUint32(i, true) === 0x06054b50) return i;
  }
  return -1;
}

function readEntries(b: Uint8Array, v: DataView): Entry[] {
  const eocd = findEocd(b, v);
  if (eocd < 0) throw new ZipError("不是有效的 zip 文件（缺 End of Central Directory）");
  const count = v.getUint16(eocd + 10, true);
  let p = v.getUint32(eocd + 16, true);
  const out: Entry[] = [];
  for (let i = 0; i < count; i++) {
    if (p + 46 > b.length || v.getUint32(p, true) !== 0x02014b50)
      throw new ZipError(`central directory 第 ${i + 1} 项签名异常（文件损坏或 ZIP64 不支持）`);
    const method = v.getUint16(p + 10, true);
    const crc = v.getUint32(p + 16, true);
    const compSize = v.getUint32(p + 20, true);
    const size = v.getUint32(p + 24, true);
    const nameLen = v.getUint16(p + 28, true);
    const extraLen = v.getUint16(p + 30, true);
    const commentLen = v.getUint16(p + 32, true);
    const localOffset = v.getUint32(p + 42, true);
    if (p + 46 + nameLen > b.length)
      throw new ZipError(`central directory 第 ${i + 1} 项签名异常（文件损坏或 ZIP64 不支持）`);
    const name = utf8.decode(b.subarray(p + 46, p + 46 + nameLen));
    p += 46 + nameLen + extraLen + commentLen;
    if (name.endsWith("/") && compSize === 0) continue;
    out.push({ name, method, crc, compSize, size, localOffset });
  }
  return out;
}

async function inflate(
  host: EngineHost,
  data: Uint8Array,
  e: Entry,
  budget: { left: number },
): Promise<Uint8Array> {
  const stream = host.inflateRawStream();
  if (!stream) throw new ZipError("当前环境不支持 DEFLATE 解压（DecompressionStream 缺失）");
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  // Writing may wait for the reader; errors surface on the reading side.
  const feeding = (async () => {
    try {
      await writer.write(data);
      await writer.close();
    } catch {
      /* reported by the reader */
    }
  })();
  const parts: Uint8Array[] = [];
  let total = 0;
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      if (!value) continue;
      total += value.length;
      if (total > e.size) throw new ZipError(`成员「${e.name}」解压后超出声明大小（文件损坏）`);
      if (total > budget.left) throw new ZipError("文档解压后超过 512 MB，已停止读取");
      parts.push(value);
    }
  } catch (err) {
    void reader.cancel().catch(() => undefined);
    void writer.abort().catch(() => undefined);
    if (err instanceof ZipError) throw err;
    throw new ZipError(`成员「${e.name}」CRC 校验失败（文件损坏）`);
  }
  await feeding;
  budget.left -= total;
  const out = new Uint8Array(total);
  let o = 0;
  for (const part of parts) {
    out.set(part, o);
    o += part.length;
  }
  return out;
}

// name → bytes of every member; throws a ZipError with the reason text.
export async function readZip(
  bytes: Uint8Array,
  host: EngineHost = engineHost(),
  totalLimit: number = TOTAL_INFLATE_LIMIT,
): Promise<Map<string, Uint8Array>> {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 22) throw new ZipError("不是有效的 zip 文件（缺 End of Central Directory）");
  const entries = readEntries(bytes, v);
  const out = new Map<string, Uint8Array>();
  const budget = { left: totalLimit };
  for (const e of entries) {
    const lh = e.localOffset;
    if (lh + 30 > bytes.length || v.getUint32(lh, true) !== 0x04034b50)
      throw new ZipError(`成员「${e.name}」local header 签名异常`);
    const start = lh + 30 + v.getUint16(lh + 26, true) + v.getUint16(lh + 28, true);
    const end = start + e.compSize;
    if (end > bytes.length) throw new ZipError(`成员「${e.name}」CRC 校验失败（文件损坏）`);
    const data = bytes.subarray(start, end);
    let plain: Uint8Array;
    if (e.method === 0) {
      if (data.length > budget.left) throw new ZipError("文档解压后超过 512 MB，已停止读取");
      budget.left -= data.length;
      plain = data.slice();
    } else if (e.method === 8) {
      plain = await inflate(host, data, e, budget);
    } else {
      throw new ZipError(`成员「${e.name}」使用不支持的压缩方式（method=${e.method}）`);
    }
    if (crc32(plain) !== e.crc) throw new ZipError(`成员「${e.name}」CRC 校验失败（文件损坏）`);
    out.set(e.name, plain);
  }
  return out;
}
