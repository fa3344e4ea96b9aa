// Every API family call against the command table as `vorla-cli commands` prints
// it (command-table.json, kept equal to the program's output by test_ipc): each
// command the front end sends exists, and carries exactly its row's keys, in order.
/// <reference types="vite/client" />
import { afterEach, describe, expect, it } from "vitest";
import type { ShellBridge } from "./client";
import table from "./command-table.json";
import * as apiIndex from "./index";
import * as byok from "../byok";
import * as llm from "../llm";
import * as material from "../material";
import * as practice from "../practice";

interface Row {
  name: string;
  keys: { key: string; optional: boolean }[];
  result: string;
}

const rows = new Map<string, Row>((table as Row[]).map((r) => [r.name, r]));

// The modules that hold API families, by file (relative to ui/src).
const FAMILY_MODULES: Record<string, Record<string, unknown>> = {
  "api/index.ts": apiIndex,
  "byok.ts": byok,
  "llm.ts": llm,
  "material.ts": material,
  "practice.ts": practice,
};

interface Sent {
  command: string;
  keys: string[];
}

function recordingBridge(sent: Sent[]): ShellBridge {
  let next = 1;
  return {
    invoke: async (command, args) => {
      sent.push({ command, keys: Object.keys(args ?? {}) });
      return null;
    },
    shell: async () => null,
    channel() {
      const id = next++;
      return { id, value: `__CHANNEL__:${id}`, close: () => undefined };
    },
  };
}

// Calls one API method the way a page would, with placeholder values; answers
// what reached the bridge.
async function sentBy(fn: (...a: unknown[]) => unknown): Promise<Sent[]> {
  const sent: Sent[] = [];
  (globalThis as { window?: unknown }).window = { __VORLA__: recordingBridge(sent) };
  for (const args of [[], [1, "a", { totalPages: 1, keepChapters: false }]]) {
    try {
      await fn(...args);
      break;
    } catch {
      sent.length = 0; // a method that needs its options: try again with some
    }
  }
  return sent;
}

type Method = (...a: unknown[]) => unknown;

function familyMethods(): { where: string; fn: Method }[] {
  const out: { where: string; fn: Method }[] = [];
  for (const [file, mod] of Object.entries(FAMILY_MODULES)) {
    for (const [exportName, value] of Object.entries(mod)) {
      if (!exportName.endsWith("Api") || typeof value !== "object" || value === null) continue;
      for (const [method, fn] of Object.entries(value as Record<string, unknown>))
        if (typeof fn === "function") out.push({ where: `${file} ${exportName}.${method}`, fn: fn as Method });
    }
  }
  return out;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("API families against the command table", () => {
  it("reads the whole table", () => {
    expect(rows.size).toBe(234);
    expect(rows.get("bid_put_pasted_image")?.keys).toEqual([{ key: "base64", optional: false }]);
  });

  const methods = familyMethods();

  it("finds the families", () => {
    expect(methods.length).toBeGreaterThan(150);
  });

  it.each(methods.map((m) => [m.where, m.fn] as const))("%s sends a known command with its row's keys", async (_where, fn) => {
    const sent = await sentBy(fn);
    expect(sent.length).toBe(1);
    const { command, keys } = sent[0];
    const row = rows.get(command);
    expect(row, `unknown command ${command}`).toBeDefined();
    expect(keys, command).toEqual(row!.keys.map((k) => k.key));
  });

  it("declares an answer type for every command, scalars as the table says", () => {
    const text = Object.values(
      import.meta.glob("./answers.ts", { query: "?raw", import: "default", eager: true }) as Record<string, string>,
    )[0];
    const declared = new Map<string, string>();
    for (const m of text.matchAll(/^ {2}([a-z_0-9]+): (.+);$/gm)) declared.set(m[1], m[2]);
    expect([...declared.keys()].sort()).toEqual([...rows.keys()].sort());
    const scalar: Record<string, string> = {
      null: "null",
      i64: "number",
      u64: "number",
      bool: "boolean",
      text: "string",
      "text-or-null": "string | null",
      "text-list": "string[]",
    };
    for (const row of rows.values()) {
      const want = scalar[row.result];
      if (want) expect(declared.get(row.name), row.name).toBe(want);
      else expect(Object.values(scalar), row.name).not.toContain(declared.get(row.name));
    }
  });

  it("covers every family file under src", () => {
    // A new file defining a family must be listed above, or its calls go unchecked.
    const sources = import.meta.glob(["../**/*.ts", "../**/*.tsx", "!../**/*.test.ts", "!../**/*.test.tsx"], {
      query: "?raw",
      import: "default",
      eager: true,
    }) as Record<string, string>;
    const found: string[] = [];
    for (const [path, text] of Object.entries(sources)) {
      if (!/\bfamily\(\{|callCommand\(\s*["'`]|\bcall\(\s*["'`]|withProgress\(\s*["'`]/.test(text)) continue;
      found.push(path.startsWith("./") ? "api/" + path.slice(2) : path.replace(/^\.\.\//, ""));
    }
    expect(found.length).toBeGreaterThanOrEqual(5);
    const listed = new Set(Object.keys(FAMILY_MODULES));
    expect(found.filter((f) => !listed.has(f) && f !== "api/define.ts")).toEqual([]);
  });
});
