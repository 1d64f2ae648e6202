#!/usr/bin/env python3
"""What the level generator promises about its courses, checked on every level it makes:

- the racing line (the CourseLine) passes every hurdle and road block on the road with room for a
  car, and a car kept to the middle of the road would hit each group;
- the road has barriers wherever its edge runs 1.2 m or more above the ground, and on bridges;
- pieces placed by distance along the line stand on the road at its height (checkpoints, the
  racing line itself), and the course starts and finishes on the plain;
- from level 3 on, the finish lies well off the straight line from the spawn.

    course_rules_test.py REPOSITORY_ROOT
"""

import math
import os
import sys
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "levels"))
import make_levels as ml  # noqa: E402

CAR_HALF_WIDTH = 0.95
HURDLE_RADIUS = {"setpieces/hurdle": 0.35, "setpieces/roadblock": 1.4}  # half-width across the road


def levels():
    ml.EXTRAS[:] = ml.load_extras()
    out = []
    for i in range(ml.LEVEL_COUNT):
        level = ml.Level(i)
        level.doc = level.build()
        out.append(level)
    return out


LEVELS = levels()


def lateral(level, pos, s):
    """Signed distance right of the centre line at s of a world point."""
    centre, h = level.line.pose(s)
    r = math.radians(h)
    return (pos[0] - centre[0]) * math.cos(r) - (pos[2] - centre[2]) * math.sin(r)


def nearest_s(level, pos):
    """Distance along the line of the line's point nearest a world point."""
    best, at = 1e18, 0.0
    pts = level.line.points
    for k, ((x0, z0), (x1, z1)) in enumerate(zip(pts, pts[1:])):
        dx, dz = x1 - x0, z1 - z0
        t = max(0.0, min(1.0, ((pos[0] - x0) * dx + (pos[2] - z0) * dz) / (dx * dx + dz * dz)))
        d = (pos[0] - x0 - dx * t) ** 2 + (pos[2] - z0 - dz * t) ** 2
        if d < best:
            best, at = d, (k + t) * ml.PIECE
    return at


class CourseRules(unittest.TestCase):
    def test_the_racing_line_steers_round_what_stands_on_the_road(self):
        for level in LEVELS:
            for o in level.groups.get("Hurdles", []):
                radius = HURDLE_RADIUS.get(o.get("prefab"))
                if radius is None:
                    continue
                s = nearest_s(level, o["position"])
                d = lateral(level, o["position"], s)
                if abs(d) > ml.ROAD_WIDTH / 2:
                    continue  # at the road's edge, not on the line
                line_d = level.swerve_offset(s)
                with self.subTest(level=level.index + 1, piece=o["name"]):
                    self.assertGreater(abs(line_d - d), radius + CAR_HALF_WIDTH + 0.2)
            for s0, _, _ in level.swerves:
                # Something in the way of a car held to the middle.
                blocking = [o for o in level.groups["Hurdles"] if o.get("prefab") in HURDLE_RADIUS and
                            abs(nearest_s(level, o["position"]) - s0) < 3 and
                            abs(lateral(level, o["position"], s0)) < HURDLE_RADIUS[o["prefab"]] + CAR_HALF_WIDTH]
                with self.subTest(level=level.index + 1, swerve=s0):
                    self.assertTrue(blocking)

    def test_barriers_where_the_road_runs_high_and_on_bridges(self):
        for level in LEVELS:
            roads = next(c for c in level.doc["children"] if c["name"] == "Roads")["children"]
            for road in roads:
                j = int(road["name"][4:]) - 1
                if j < 0:
                    continue
                names = {c["name"] for c in road["children"]}
                low = min(level.line.heights[j], level.line.heights[j + 1])
                edge = low - ml.BANK_HALF * math.sin(math.radians(abs(level.line.rolls[j])))
                if edge >= ml.RAIL_HEIGHT or "Deck" in names:
                    with self.subTest(level=level.index + 1, piece=road["name"]):
                        self.assertTrue({"RailL", "RailR"} <= names or {"WallL", "WallR"} <= names, names)

    def test_pieces_follow_the_height_and_the_course_meets_the_plain_at_both_ends(self):
        for level in LEVELS:
            points = level.racing_line()
            self.assertAlmostEqual(points[0][1], 0.0, places=3)
            finish, _ = level.line.pose(level.finish_s)
            self.assertAlmostEqual(finish[1], 0.0, delta=0.05)
            for o in level.groups["CheckPoints"]:
                s = nearest_s(level, o["position"])
                with self.subTest(level=level.index + 1, checkpoint=o["name"]):
                    self.assertAlmostEqual(o["position"][1], level.line.height(s), delta=0.15)
        # The line climbs 8 m somewhere on most levels.
        self.assertGreaterEqual(sum(max(p[1] for p in lv.racing_line()) >= 8.0 for lv in LEVELS), 20)

    def test_the_finish_is_off_the_straight_line_from_level_3(self):
        for level in LEVELS[2:]:
            finish, _ = level.line.pose(level.finish_s)
            with self.subTest(level=level.index + 1):
                self.assertGreaterEqual(abs(finish[0]), 45.0)


if __name__ == "__main__":
    unittest.main()
