#!/usr/bin/env python3
"""Start-up of the real window under Xvfb: from the launch request to the frame's
first contentful paint, and to the menu being on screen. Run after a build:

    python3 bench/shell_start.py [runs]      (default 7 runs, prints JSON)

Each run is a fresh process on a fresh data folder, launched by WebKitWebDriver.
Compare with bench/shell_start_baseline.json."""
import json
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "e2e"))
from harness import Driver, Env, Xvfb, wait_until  # noqa: E402


def one_run(binary):
    x = Xvfb()
    env = Env()
    d = Driver(binary, env, x.display)
    try:
        t0 = time.time()
        d.start()
        wait_until(lambda: "交标前体检" in d.body_text(), 30, interval=0.01, what="the frame")
        t_menu = time.time()
        fcp = d.js("const e = performance.getEntriesByName('first-contentful-paint')[0];"
                   "return e ? performance.timeOrigin + e.startTime : null;")
        return {"launch_to_menu_ms": (t_menu - t0) * 1000,
                "launch_to_first_paint_ms": (fcp / 1000 - t0) * 1000 if fcp else None}
    finally:
        d.close()
        x.close()
        env.close()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    binary = os.environ.get("VORLA_BINARY", os.path.join(ROOT, "build", "vorla"))
    results = [one_run(binary) for _ in range(runs)]
    out = {"runs": runs}
    for key in ("launch_to_first_paint_ms", "launch_to_menu_ms"):
        vals = [r[key] for r in results if r[key] is not None]
        if vals:
            out[key] = {"median": round(statistics.median(vals), 1), "min": round(min(vals), 1), "max": round(max(vals), 1)}
    print(json.dumps(out, indent=2))


if __name__ == "__main__":
    main()
