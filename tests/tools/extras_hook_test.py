#!/usr/bin/env python3
"""The level generator's extension modules (tools/levels/extras_*.py), run on a scratch copy of the
generator with modules of the test's own:

- a module's prefabs are written and its pieces land in each level's "Extras", modules in file-name order;
- a module draws from its own generator: adding another module moves none of its pieces, nor any
  built-in piece;
- an unregistered component type or a prefab path written twice fails the run, naming level and type,
  and writes nothing.

    extras_hook_test.py REPOSITORY_ROOT
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))

# Markers on free stretches of the line, at distances drawn from the module's own generator.
MODULE = '''
from make_levels import obj, comps, box_collider

def prefabs():
    return {"test_extras/%(name)s": obj("%(name)s", components=comps(box_collider((1, 1, 1))))}

def place(level):
    rng = level.rng_for("%(name)s")
    for s in level.slots(2, level.start_s + 10, level.finish_s - 10, 1, rng=rng):
        level.place_on("Extras", "test_extras/%(name)s", "%(name)s", s, rng.uniform(8, 9))
'''

# Markers well off the line that reserve no stretch of it, so they cannot push another module's pieces.
SCATTER = '''
import make_levels as ml

def place(level):
    rng = level.rng_for("scatter")
    for k in range(3):
        pos, h = level.line.pose(rng.uniform(0, level.finish_s), 40)
        level.add("Extras", ml.place("test_extras/b", "Scatter%d" % (k + 1), pos, h))
'''


class ExtrasHook(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="extras-hook-")
        tools = os.path.join(self.tmp, "tools", "levels")
        os.makedirs(tools)
        shutil.copy(os.path.join(ROOT, "tools", "levels", "make_levels.py"), tools)
        # The generator learns the registered component types from the source tree next to it.
        for top in ("engine", "packages", "game", "app"):
            os.symlink(os.path.join(ROOT, top), os.path.join(self.tmp, top))
        self.tools = tools

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def module(self, file_name, text):
        with open(os.path.join(self.tools, file_name), "w", encoding="utf-8") as fh:
            fh.write(text)

    def marker(self, name):
        self.module("extras_%s.py" % name, MODULE % {"name": name})

    def run_generator(self, out):
        return subprocess.run([sys.executable, os.path.join(self.tools, "make_levels.py"), "--out", out],
                              capture_output=True, text=True, timeout=300)

    def levels(self, out):
        docs = {}
        folder = os.path.join(out, "prefabs", "levels")
        for f in sorted(os.listdir(folder)):
            with open(os.path.join(folder, f), encoding="utf-8") as fh:
                docs[f] = json.load(fh)
        return docs

    @staticmethod
    def extras(level):
        return next(c for c in level["children"] if c["name"] == "Extras").get("children", [])

    @staticmethod
    def without_extras(level):
        return [c for c in level["children"] if c["name"] != "Extras"]

    def test_prefabs_and_pieces_in_file_name_order(self):
        self.marker("b")
        self.marker("a")
        out = os.path.join(self.tmp, "out")
        run = self.run_generator(out)
        self.assertEqual(run.returncode, 0, run.stderr)
        for name in ("a", "b"):
            self.assertTrue(os.path.exists(os.path.join(out, "prefabs", "test_extras", name + ".json")))
        for file_name, level in self.levels(out).items():
            prefabs = [o["prefab"] for o in self.extras(level)]
            self.assertTrue(prefabs, file_name)
            # Every piece of extras_a.py comes before every piece of extras_b.py.
            self.assertEqual(prefabs, sorted(prefabs), file_name)

    def test_a_module_moves_no_other_piece(self):
        self.marker("b")
        alone = os.path.join(self.tmp, "alone")
        self.assertEqual(self.run_generator(alone).returncode, 0)
        # extras_a.py sorts first and draws a lot; extras_b.py must still draw the same numbers.
        self.module("extras_a.py", SCATTER)
        both = os.path.join(self.tmp, "both")
        run = self.run_generator(both)
        self.assertEqual(run.returncode, 0, run.stderr)
        before, after = self.levels(alone), self.levels(both)
        for file_name in before:
            self.assertEqual(self.without_extras(before[file_name]), self.without_extras(after[file_name]), file_name)
            b_alone = self.extras(before[file_name])
            b_with_a = [o for o in self.extras(after[file_name]) if not o["name"].startswith("Scatter")]
            self.assertTrue(b_alone, file_name)
            self.assertEqual(b_alone, b_with_a, file_name)
            self.assertEqual(len(self.extras(after[file_name])), len(b_alone) + 3, file_name)

    def test_errors_write_nothing(self):
        cases = [
            ("unregistered type", '''
from make_levels import obj, comp
def place(level):
    if level.index == 4:
        level.add("Extras", obj("Odd", components=[comp("NoSuchComponent")]))
''', ["levels/level04.json (level 5)", '"NoSuchComponent"']),
            ("prefab path taken twice", '''
from make_levels import obj
def prefabs():
    return {"setpieces/hurdle": obj("Other")}
''', ["setpieces/hurdle", "already written"]),
            ("prefab path outside prefabs", '''
from make_levels import obj
def prefabs():
    return {"../escape": obj("Other")}
''', ["../escape"]),
        ]
        for what, text, words in cases:
            with self.subTest(what):
                self.module("extras_bad.py", text)
                out = os.path.join(self.tmp, "out-" + what.replace(" ", "-"))
                run = self.run_generator(out)
                self.assertNotEqual(run.returncode, 0)
                for w in words:
                    self.assertIn(w, run.stderr)
                self.assertFalse(os.path.exists(out), "%s: files were written" % what)


if __name__ == "__main__":
    unittest.main()
