#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The back end is split into layers that may only use what lies below them
(docs/development.md has the picture). The CMake libraries link the same way;
this check also catches header-only uses, which a linker never sees.

usage: check_layers.py ROOT [STAMP] [--probe REL FILE]   (exit 1 and one line per offence)
--probe checks FILE as if it stood at ROOT/REL (used by the test that shows
an upward include is refused).
"""
import os
import re
import sys

# (layer, folders, layers it may use directly). Order is bottom-up; what a
# layer may use is closed over the layers it names.
LAYERS = [
    ("util", ["src/util/"], []),
    ("base", ["src/base/"], ["util"]),
    ("misc", ["src/misc/"], ["base"]),
    ("json", ["src/json/"], ["util"]),
    ("jobs", ["src/jobs/"], ["base"]),
    ("app_update", ["src/app_update/"], ["json", "jobs"]),
    ("reading", ["src/store/reading/"], ["misc", "json", "jobs"]),
    ("store", ["src/store/"], ["reading"]),
    ("vocab", ["src/vocab/"], ["json", "util"]),
    ("preset", ["src/preset/"], ["vocab"]),
    ("client", ["src/client/"], ["preset", "base"]),
    ("model_service", ["src/model_service/"], ["vocab"]),
    ("llm", ["src/llm/"], ["client", "model_service", "store"]),
    ("ipc", ["src/ipc/"], ["llm", "app_update"]),
    ("tender_parse", ["src/tender_parse/"], ["llm"]),
    ("commands", ["src/commands/"], ["ipc", "tender_parse"]),
    ("boot", ["src/boot/"], ["commands"]),
    ("shell", ["src/shell/", "shell-kit/"], ["json", "base"]),
    ("desktop", ["src/desktop/"], ["boot", "shell"]),
    ("app", ["app/"], ["desktop"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(rel):
    best = None
    for name, folders, _ in LAYERS:
        for f in folders:
            if rel.startswith(f) and (best is None or len(f) > len(best[1])):
                best = (name, f)
    return best[0] if best else None


def allowed_sets():
    direct = {name: set(uses) for name, _, uses in LAYERS}
    closed = {}
    for name, _, _ in LAYERS:
        seen, todo = {name}, list(direct[name])
        while todo:
            n = todo.pop()
            if n not in seen:
                seen.add(n)
                todo.extend(direct[n])
        closed[name] = seen
    return closed


def sources(root, probe):
    for top in ("src", "shell-kit", "app"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for fn in files:
                if fn.endswith((".cpp", ".hpp", ".h", ".inc")):
                    path = os.path.join(dirpath, fn)
                    yield path, os.path.relpath(path, root).replace(os.sep, "/")
    if probe:
        yield probe[1], probe[0]


def main():
    args = sys.argv[1:]
    probe = None
    if "--probe" in args:
        i = args.index("--probe")
        probe = (args[i + 1], args[i + 2])
        del args[i:i + 3]
    root = os.path.abspath(args[0])
    stamp = args[1] if len(args) > 1 else None
    allowed = allowed_sets()
    offences = []
    for path, rel in sources(root, probe):
        mine = layer_of(rel)
        if mine is None:
            offences.append(f"{rel}: not in any layer (add its folder to cmake/tools/check_layers.py)")
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in INCLUDE.finditer(text):
            inc = m.group(1)
            target = None
            for cand in ("src/" + inc, inc, os.path.join(os.path.dirname(rel), inc)):
                if os.path.exists(os.path.join(root, cand)):
                    target = layer_of(cand.replace(os.sep, "/"))
                    break
            if target is not None and target not in allowed[mine]:
                line = text.count("\n", 0, m.start()) + 1
                offences.append(f"{rel}:{line}: layer '{mine}' may not include \"{inc}\" (layer '{target}')")
    if offences:
        print("upward includes break the layering (docs/development.md):", file=sys.stderr)
        for o in offences:
            print("  " + o, file=sys.stderr)
        return 1
    if stamp:
        with open(stamp, "w") as f:
            f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
