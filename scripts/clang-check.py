#!/usr/bin/env python3
"""Keeps the fuzz and sanitizer builds compiling: every translation unit of
src/, fuzz/, app/ and tests/ in BUILD_DIR's compile_commands.json (a gcc
build) is checked by the packaged clang++ with -fsyntax-only, the fuzz targets
with -fsanitize=fuzzer as scripts/fuzz.sh builds them (tests: scripts/sanitize.sh
builds them with clang). Parsing only, no code made, so the whole check takes a
few minutes on two cores. Benchmarks are left out (neither script builds them).
Usage: clang-check.py BUILD_DIR [JOBS] [PATH_PART] (only units whose path holds PATH_PART)
"""
import atexit
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

build = os.path.abspath(sys.argv[1])
jobs = int(sys.argv[2]) if len(sys.argv) > 2 else (os.cpu_count() or 2)
only = sys.argv[3] if len(sys.argv) > 3 else ""
root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
clang = shutil.which("clang++")
if not clang:
    sys.exit("clang++ is needed: bash scripts/install-deps.sh --fuzz")
# QPDF's JSON.hh does not compile under clang in C++20 mode (CMakeLists.txt forces this in).
shim = os.path.join(root, "cmake", "clang", "qpdf_without_json.h")


def uses_qpdf(path, seen=0):
    """The unit or, for a unity unit, one of the sources it includes, includes QPDF."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return False
    if "#include <qpdf/" in text:
        return True
    if seen == 0 and "/Unity/" in path:
        for line in text.splitlines():
            if line.startswith("#include \"") and line.endswith("\""):
                if uses_qpdf(line[len("#include \""):-1], 1):
                    return True
    return False


# gcc's precompiled test headers sit beside the header they were made from, where
# clang looks for (and refuses) them: the header is read from a copy instead.
pch_copies = tempfile.mkdtemp(prefix="vorla-clang-check-")
atexit.register(shutil.rmtree, pch_copies, True)


def header_copy(path):
    dest = os.path.join(pch_copies, path.strip("/").replace("/", "_"))
    if not os.path.exists(dest):
        shutil.copyfile(path, dest)
    return dest


def command_for(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    # Drop the launcher (cmake -E env … ccache) and the compiler, keep the flags.
    while args and not args[0].startswith("-"):
        args.pop(0)
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-c"):
            skip = True
            continue
        if a in ("-MD", "-MMD"):
            continue
        if a.endswith("cmake_pch.hxx") and out and out[-1] == "-include":
            a = header_copy(a)
        out.append(a)
    extra = ["-fsyntax-only", "-Wno-unknown-warning-option"]
    src = entry["file"]
    if "/fuzz/" in src.replace(root, "") and src.endswith("_fuzz.cpp"):
        extra.append("-fsanitize=fuzzer")
    if uses_qpdf(src):
        extra += ["-include", shim]
    return [clang] + out + extra + [src]


def wanted(entry):
    rel = os.path.relpath(entry["file"], root)
    if "/Unity/" in entry["file"]:
        target = os.path.basename(os.path.dirname(os.path.dirname(entry["file"])))  # CMakeFiles/<target>.dir
        return not target.endswith("_bench.dir")
    return rel.startswith(("src/", "fuzz/", "app/", "tests/"))


with open(os.path.join(build, "compile_commands.json")) as f:
    entries = [e for e in json.load(f) if wanted(e) and only in e["file"]]


def check(entry):
    r = subprocess.run(command_for(entry), cwd=entry.get("directory", build), stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    return entry["file"], r.returncode, r.stdout


failed = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for path, rc, text in pool.map(check, entries):
        if rc != 0:
            failed += 1
            print(f"clang++ refuses {os.path.relpath(path, root)}:\n{text}", file=sys.stderr)
print(f"{len(entries)} units checked with {clang}, {failed} refused")
sys.exit(1 if failed else 0)
