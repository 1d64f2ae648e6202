#!/usr/bin/env python3
"""`hazardrun difficulty` on one level with one run per driver: the JSON rows it promises, the expert
finishing (a median only where a run finished), and --write filling a page's difficulty section in
place (Markdown and HTML), again and again without piling up.

    difficulty_command_test.py HAZARDRUN
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HAZARDRUN = sys.argv.pop(1)


class DifficultyCommand(unittest.TestCase):
    def test_rows_outcomes_and_the_written_sections(self):
        with tempfile.TemporaryDirectory() as tmp:
            md = os.path.join(tmp, "levels.md")
            html = os.path.join(tmp, "index.html")
            with open(md, "w") as f:
                f.write("# Levels\n\n<!-- difficulty -->\nold table\n<!-- /difficulty -->\n\nThe end.\n")
            with open(html, "w") as f:
                f.write("<html><body><table></table>\n</body></html>\n")
            for _ in range(2):
                out = subprocess.run([HAZARDRUN, "difficulty", "--level", "3", "--runs", "1", "--json",
                                      "--write", md, "--write", html],
                                     capture_output=True, text=True, timeout=240)
                self.assertEqual(out.returncode, 0, out.stderr)
            rows = json.loads(out.stdout)
            self.assertEqual([r["driver"] for r in rows], ["throttle", "novice", "expert"])
            for r in rows:
                self.assertEqual(set(r), {"level", "driver", "runs", "completed", "median_seconds"})
                self.assertEqual((r["level"], r["runs"]), (3, 1))
            for r in rows:
                self.assertEqual(r["median_seconds"] is None, r["completed"] == 0, r)
            expert = rows[2]
            self.assertEqual(expert["completed"], 1)
            self.assertGreater(expert["median_seconds"], 20)

            text = open(md).read()
            self.assertNotIn("old table", text)
            self.assertEqual(text.count("<!-- difficulty -->"), 1)
            self.assertIn("| 3 | ", text)
            self.assertIn("1/1, %.1f s |" % expert["median_seconds"], text)
            self.assertTrue(text.startswith("# Levels\n") and text.endswith("The end.\n"))
            page = open(html).read()
            self.assertEqual(page.count("<h2>Difficulty</h2>"), 1)
            self.assertLess(page.index("<!-- /difficulty -->"), page.index("</body>"))


if __name__ == "__main__":
    unittest.main()
