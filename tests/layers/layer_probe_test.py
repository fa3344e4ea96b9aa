#!/usr/bin/env python3
"""The layer check refuses an upward include and accepts a downward one."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "cmake", "tools", "check_layers.py")


def run_probe(rel, text):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write(text)
    try:
        return subprocess.run([sys.executable, CHECK, ROOT, "--probe", rel, f.name],
                              capture_output=True, text=True)
    finally:
        os.unlink(f.name)


class LayerProbe(unittest.TestCase):
    def test_tree_is_clean(self):
        r = subprocess.run([sys.executable, CHECK, ROOT], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_upward_includes_are_refused(self):
        cases = [
            ("src/store/records/zz_probe.cpp", '#include "ipc/dispatch.hpp"\n', "ipc"),
            ("src/store/records/zz_probe.cpp", '#include "commands/tender.hpp"\n', "commands"),
            ("src/store/reading/zz_probe.cpp", '#include "store/database/mod.hpp"\n', "store"),
            ("src/util/zz_probe.cpp", '#include "json/json_read.hpp"\n', "json"),
            ("src/preset/zz_probe.cpp", '#include "llm/config.hpp"\n', "llm"),
            ("src/ipc/zz_probe.cpp", '#include "commands/dispatcher.hpp"\n', "commands"),
        ]
        for rel, text, upper in cases:
            with self.subTest(rel=rel, text=text):
                r = run_probe(rel, text)
                self.assertEqual(r.returncode, 1)
                self.assertIn(rel, r.stderr)
                self.assertIn(f"(layer '{upper}')", r.stderr)

    def test_downward_includes_pass(self):
        for rel, text in [
            ("src/commands/zz_probe.cpp", '#include "store/database/mod.hpp"\n#include "ipc/dispatch.hpp"\n'),
            ("src/store/records/zz_probe.cpp", '#include "store/reading/extract.hpp"\n#include "json/json_read.hpp"\n'),
        ]:
            with self.subTest(rel=rel):
                r = run_probe(rel, text)
                self.assertEqual(r.returncode, 0, r.stderr)

    def test_a_file_outside_every_layer_is_named(self):
        r = run_probe("src/newplace/zz_probe.cpp", "int x;\n")
        self.assertEqual(r.returncode, 1)
        self.assertIn("not in any layer", r.stderr)


if __name__ == "__main__":
    unittest.main()
