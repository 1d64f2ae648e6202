#!/usr/bin/env python3
"""Writes the 30 level prefabs (content/prefabs/levels/levelNN.json) and the set-piece prefabs they
place (content/prefabs/setpieces/*.json).

Every level is laid out along a centre line that starts at the level root (the world origin) and
heads along +Z with gentle bends. Pieces are placed by distance along that line and a sideways
offset (positive to the right), so the same recipe works on any bend. The output is deterministic:
each level draws from its own seeded generator.

Components whose type is not registered anywhere in the source tree yet are left out (with a note
on stderr), so the levels keep loading while the game code that reads them is still being written.
Run again once they exist:  python3 tools/levels/make_levels.py

Extensions: every module tools/levels/extras_*.py (in sorted file-name order) may define
`prefabs()`, returning {"folder/name": doc} written to content/prefabs/folder/name.json, and
`place(level)`, called once per level after the built-in pieces, which adds objects to the level's
"Extras" group with `level.add("Extras", o)`. Each module draws from `level.rng_for(its name)`, so
adding or changing one module does not move the pieces of another. See docs/content.md.
"""

import glob
import hashlib
import importlib.util
import json
import math
import os
import random
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEVELS_DIR = os.path.join(ROOT, "content", "prefabs", "levels")
PIECES_DIR = os.path.join(ROOT, "content", "prefabs", "setpieces")
LEVEL_TESTS_DIR = os.path.join(ROOT, "tests", "scenarios", "levels")

FAIL_PANELS = ["/UI/LevelFailPanel", "/UI/RespawnPanel", "/UI/OutOfTimePanel", "/UI/RefuelPanel"]

LEVEL_COUNT = 30
SEGMENT = 40.0       # every road segment has this length, so they share one mesh
ROAD_WIDTH = 10.0
SPAWN_HEIGHT = 0.6   # the car's origin above the ground at the spawn and at checkpoints

# The level clock (Timer1) is one object of the gameplay scene with a time limit per level index;
# the levels themselves carry none.


# ---------------------------------------------------------------------------------------------
# Which component types exist

def registered_types():
    """Component names registered anywhere in the source tree, by either registration style:
    `types.add<T>("Name")` or a class opening with `HR_COMPONENT(Name)`."""
    names = set()
    patterns = [re.compile(r'\.add<[^;]*?>\(\s*"([A-Za-z0-9_]+)"\s*\)'),
                re.compile(r'^\s*HR_COMPONENT\(\s*([A-Za-z0-9_]+)\s*\)', re.M)]
    for top in ("engine", "packages", "game", "app"):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for f in files:
                if not f.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(dirpath, f), encoding="utf-8", errors="replace") as fh:
                    text = fh.read()
                for pattern in patterns:
                    names.update(pattern.findall(text))
    return names


TYPES = registered_types()
MISSING = set()


def comp(type_name, **fields):
    """A component, or None when its type is not registered yet."""
    if type_name not in TYPES:
        MISSING.add(type_name)
        return None
    c = {"type": type_name}
    c.update(fields)
    return c


def comps(*items):
    return [c for c in items if c is not None]


def r3(v):
    return [round(float(x), 3) for x in v]


def obj(name, position=None, euler=None, scale=None, tag=None, active=None, components=(), children=(),
        layer=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = r3(position)
    if euler is not None and any(abs(e) > 1e-6 for e in euler):
        o["euler"] = r3(euler)
    if scale is not None:
        o["scale"] = r3(scale)
    cs = [c for c in components if c is not None]
    if cs:
        o["components"] = cs
    ch = [c for c in children if c is not None]
    if ch:
        o["children"] = ch
    return o


def place(prefab, name, position, heading=0.0, overrides=None, tag=None, active=None):
    o = {"prefab": prefab, "name": name, "position": r3(position)}
    if abs(heading) > 1e-6:
        o["euler"] = r3([0, heading, 0])
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if overrides:
        o["overrides"] = overrides
    return o


def mesh(shape, size, colour=None, material=None, tint=None, shadows=None, seed=None):
    mf = {"shape": shape, "size": r3(size)}
    if colour is not None:
        mf["colour"] = [round(c, 3) for c in colour]
    if seed is not None:
        mf["seed"] = seed
    mr = {}
    if material is not None:
        mr["material"] = material
    if tint is not None:
        mr["tint"] = [round(c, 3) for c in tint]
    if shadows is not None:
        mr["cast_shadows"] = shadows
    return [comp("MeshFilter", **mf), comp("MeshRenderer", **mr)]


def box_collider(size, center=(0, 0, 0), trigger=False):
    f = {"size": r3(size)}
    if any(center):
        f["center"] = r3(center)
    if trigger:
        f["is_trigger"] = True
    return comp("BoxCollider", **f)


# ---------------------------------------------------------------------------------------------
# Set-piece prefabs

GOLD = [1.0, 0.78, 0.1, 1.0]


def dump(value, indent=0):
    """JSON with one object per block and every component, override and list of numbers on one line."""
    pad = " " * indent
    if isinstance(value, dict) and ("type" in value or "component" in value or "path" in value or len(value) == 0):
        return json.dumps(value, separators=(", ", ": "))
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            items.append("%s  %s: %s" % (pad, json.dumps(k), dump(v, indent + 2)))
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if all(not isinstance(v, (dict, list)) for v in value):
            return json.dumps(value, separators=(", ", ": "))
        if all(isinstance(v, list) for v in value) and len(value) <= 4:
            return json.dumps(value, separators=(", ", ": "))
        items = ["%s  %s" % (pad, dump(v, indent + 2)) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value)


def write(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(dump(doc) + "\n")


def rotation_comp(speed, axis, kind="Rotation"):
    return comp(kind, speed=speed, axis=axis)


def spark(at):
    # A glint on the rim of a spinning pickup, so the spin reads even on a round icon.
    return obj("Spark", position=at, components=mesh("sphere", (0.18, 0.18, 0.18), colour=[1, 1, 1, 1],
                                                      material="emissive", shadows=False))


def person_parts(shirt=None):
    # Parts at the model's pivots: the figure clips swing them about these points.
    parts = [("Head", "person:head", (0, 1.48, 0)), ("Body", "person:torso", (0, 0.9, 0)),
             ("ArmL", "person:arm_l", (-0.31, 1.42, 0)), ("ArmR", "person:arm_r", (0.31, 1.42, 0)),
             ("LegL", "person:leg_l", (-0.12, 0.9, 0)), ("LegR", "person:leg_r", (0.12, 0.9, 0))]
    out = []
    for name, shape, at in parts:
        colour = shirt if (shirt and name in ("Body", "ArmL", "ArmR")) else None
        out.append(obj(name, position=at, components=mesh(shape, (1, 1, 1), colour=colour)))
    return out


def setpiece_prefabs():
    p = {}
    # Hurdles: light bodies the car knocks aside; each hit costs health by the tag's strength.
    p["hurdle"] = obj("Hurdle", tag="hurdle", components=comps(
        *mesh("barrel", (1, 1, 1), colour=[0.95, 0.55, 0.1, 1]),
        comp("Rigidbody", mass=25.0),
        comp("CapsuleCollider", radius=0.32, height=0.9, center=[0, 0.45, 0])))
    p["hurdle_hard"] = obj("HurdleHard", tag="hurdlehard", components=comps(
        *mesh("box", (2.4, 1.0, 0.6), colour=[0.55, 0.55, 0.6, 1]),
        comp("Rigidbody", mass=60.0),
        box_collider((2.4, 1.0, 0.6))), position=None)
    p["hurdle_fire"] = obj("HurdleFire", tag="hurdlefire", components=comps(
        *mesh("barrel", (1.3, 1.3, 1.3), colour=[0.85, 0.1, 0.05, 1]),
        comp("Rigidbody", mass=200.0),
        box_collider((0.8, 1.2, 0.8), center=(0, 0.6, 0))),
        children=[obj("Flames", position=(0, 1.3, 0), components=comps(
            comp("ParticleSystem", play_on_awake=True)))])
    # Fall blast: a trigger under an overhang of loose rock; entering it is a blast.
    p["fall_blast"] = obj("FallBlast", tag="fallblast", components=comps(
        box_collider((6, 3, 6), center=(0, 1.5, 0), trigger=True)),
        children=[obj("Warning", position=(0, 0.02, 0), components=mesh("cylinder", (6, 0.02, 6),
                                                                        colour=[0.6, 0.1, 0.05, 1])),
                  obj("Rock", position=(0, 7, 0), components=mesh("rock", (2.2, 1.6, 2.2), seed=7))])
    # Boosters spin on the spot and disappear when picked up.
    p["speed_booster"] = obj("SpeedBooster", tag="speedbooster", components=comps(
        box_collider((4, 2.5, 2), center=(0, 1.25, 0), trigger=True)),
        children=[obj("Icon", position=(0, 1.3, 0), components=comps(
            *mesh("torus", (1.6, 0.3, 1.6), colour=[0.1, 0.6, 1.0, 1], material="emissive"),
            rotation_comp(120.0, 1)), children=[spark((0.8, 0, 0))])])
    p["health_booster"] = obj("HealthBooster", tag="healthbooster", components=comps(
        box_collider((4, 2.5, 2), center=(0, 1.25, 0), trigger=True)),
        children=[obj("Icon", position=(0, 1.3, 0), components=comps(
            *mesh("box", (1.0, 1.0, 0.3), colour=[0.1, 0.9, 0.2, 1], material="emissive"),
            rotation_comp(90.0, 1)))])
    # Fire and water zones: the car catches fire in one and the fire is put out in the other.
    p["fire_zone"] = obj("FireZone", components=comps(
        comp("fireon"), box_collider((ROAD_WIDTH, 3, 3), center=(0, 1.5, 0), trigger=True)),
        children=[obj("Flames" + s, position=(x, 0.1, 0), components=comps(
            comp("ParticleSystem", play_on_awake=True))) for s, x in (("L", -ROAD_WIDTH / 2 - 0.8),
                                                                         ("R", ROAD_WIDTH / 2 + 0.8))] +
        [obj("Mark", position=(0, 0.03, 0), components=mesh("box", (ROAD_WIDTH, 0.02, 3),
                                                             colour=[1.0, 0.35, 0.05, 1], material="emissive"))])
    p["water_zone"] = obj("WaterZone", components=comps(
        comp("water"), box_collider((ROAD_WIDTH, 3, 4), center=(0, 1.5, 0), trigger=True)),
        children=[obj("Splash", position=(0, 0.03, 0), components=mesh(
            "box", (ROAD_WIDTH, 0.02, 4), colour=[0.3, 0.6, 0.95, 1], material="water"))])
    # Water beside the road fails the level.
    p["water_pool"] = obj("WaterPool", tag="water", components=comps(
        *mesh("plane", (14, 1, 14), colour=[0.2, 0.45, 0.75, 1], material="water", shadows=False),
        box_collider((14, 2, 14), center=(0, -0.6, 0), trigger=True)), position=None)
    p["slowmo_zone"] = obj("SlowMotionZone", components=comps(
        comp("slowmotion"), box_collider((ROAD_WIDTH, 4, 3), center=(0, 2, 0), trigger=True)),
        children=[obj("Mark", position=(0, 0.03, 0), components=mesh(
            "box", (ROAD_WIDTH, 0.02, 3), colour=[0.6, 0.3, 1.0, 1], material="emissive"))])
    # Camera glide: a second camera glides from the chase camera's place towards GlidePoint.
    p["glide_zone"] = obj("CameraGlideZone", components=comps(
        comp("lerping", carcamera="GlideCam", point2="GlidePoint"),
        box_collider((ROAD_WIDTH, 4, 3), center=(0, 2, 0), trigger=True)),
        children=[obj("GlideCam", active=False, position=(0, 6, -10), euler=(15, 0, 0),
                      components=comps(comp("Camera", priority=5))),
                  obj("GlidePoint", position=(14, 9, 30)),
                  obj("Mark", position=(0, 0.03, 0), components=mesh(
                      "box", (ROAD_WIDTH, 0.02, 3), colour=[0.2, 0.9, 0.9, 1], material="emissive"))])
    p["nos_zone"] = obj("NitrousZone", components=comps(
        comp("IncreaseSpeed", increaseSpeed=True), box_collider((ROAD_WIDTH, 4, 3), center=(0, 2, 0), trigger=True)),
        children=[obj("Mark", position=(0, 0.03, 0), components=mesh(
            "box", (ROAD_WIDTH, 0.02, 1), colour=[0.1, 0.5, 1.0, 1], material="emissive"))])
    p["coin"] = obj("Coin", components=comps(
        comp("CoinsCollection", coinsParticle="CoinBurst"),
        box_collider((2.2, 2.2, 1.4), center=(0, 1.1, 0), trigger=True)),
        children=[obj("Disc", position=(0, 1.1, 0), euler=(90, 0, 0), components=comps(
            *mesh("cylinder", (0.9, 0.12, 0.9), colour=GOLD, material="emissive", shadows=False),
            rotation_comp(180.0, 2, "Rotationobj")), children=[spark((0.45, 0, 0))]),
                  obj("CoinBurst", active=False, position=(0, 1.1, 0), components=comps(
                      comp("ParticleSystem", play_on_awake=True)))])
    # The arch stays; its trigger counts once and switches itself off. The trigger's object is the
    # respawn pose, 5 m past the arch, with its box back under the arch: a car resumed there after a
    # respawn starts past the box instead of passing the checkpoint again. "Entry" marks the box.
    p["checkpoint"] = obj("CheckPointArch", components=mesh("checkpoint_arch", (1.2, 1.1, 1)), children=[
        obj("Trigger", position=(0, SPAWN_HEIGHT, 5), components=comps(
            comp("CheckPoint"), box_collider((ROAD_WIDTH, 4, 2), center=(0, 1.4, -5), trigger=True)),
            children=[obj("Entry", position=(0, 0, -5))])])
    p["arrow"] = obj("Arrow", tag="arrow", components=comps(
        box_collider((4, 3, 1.5), center=(0, 1.5, 0), trigger=True)),
        children=[obj("Sign", position=(0, 1.4, 0), euler=(90, 0, 0), components=mesh(
            "wedge", (1.2, 0.2, 1.6), colour=[1.0, 0.85, 0.1, 1], material="emissive", shadows=False))])
    p["parking"] = obj("ParkingPlace", tag="park_collider", components=comps(
        comp("ParkingInOutChecker", isCarInPoint=False, isLevelCompletePoint=True),
        box_collider((3.2, 2, 5.5), center=(0, 1, 0), trigger=True)),
        children=[obj("Lines", position=(0, 0.025, 0), components=mesh(
            "box", (3.4, 0.02, 5.8), colour=[0.95, 0.95, 0.95, 1], shadows=False)),
                  obj("Bay", position=(0, 0.03, 0), components=mesh(
                      "box", (3.0, 0.02, 5.4), colour=[0.2, 0.35, 0.75, 1], shadows=False))])
    # Traffic drives a closed route on its own road; hitting it fails the level.
    p["traffic_car"] = obj("TrafficCar", tag="trafic", components=comps(
        comp("Rigidbody", mass=1200.0, is_kinematic=True, use_gravity=False),
        box_collider((1.8, 1.4, 4.2), center=(0, 0.75, 0)),
        comp("PathFollower", speed=9.0, loop=True)),
        children=[obj("Body", position=(0, 0.6, 0), components=mesh("car:body", (1, 1, 1), colour=[0.2, 0.4, 0.8, 1])),
                  obj("Cabin", position=(0, 0.85, -0.35), components=mesh("car:cabin", (1, 1, 1)))])
    # People beside the road: hitting one fails the level.
    p["person"] = obj("Person", tag="public", components=comps(
        comp("Animator", controller="figure"),
        comp("CapsuleCollider", radius=0.35, height=1.8, center=[0, 0.9, 0])),
        children=person_parts())
    p["walker"] = obj("Walker", tag="Human", components=comps(
        comp("Animator", controller="figure"), comp("PathFollower", speed=1.4, loop=True),
        comp("Rigidbody", mass=70.0, is_kinematic=True, use_gravity=False),
        comp("CapsuleCollider", radius=0.35, height=1.8, center=[0, 0.9, 0])),
        children=person_parts(shirt=[0.9, 0.3, 0.3, 1]))
    p["finish_gate"] = obj("FinishGate", tag="LevelComplete", components=comps(
        comp("LevelComplete"), *mesh("finish_banner", (1.2, 1.2, 1)),
        box_collider((ROAD_WIDTH + 2, 5, 2), center=(0, 2.5 + SPAWN_HEIGHT, 0), trigger=True)))
    return p


# ---------------------------------------------------------------------------------------------
# Level layout

THEMES = [
    # name, ground, scenery tint, rock colour, tree size
    ("meadow", [0.33, 0.62, 0.28, 1], [1.0, 1.0, 1.0, 1], [0.55, 0.53, 0.5, 1]),
    ("desert", [0.86, 0.72, 0.45, 1], [0.9, 0.8, 0.45, 1], [0.72, 0.52, 0.35, 1]),
    ("snow", [0.92, 0.94, 0.97, 1], [0.75, 0.9, 0.85, 1], [0.65, 0.67, 0.72, 1]),
    ("autumn", [0.55, 0.5, 0.25, 1], [1.3, 0.75, 0.25, 1], [0.5, 0.45, 0.4, 1]),
    ("dusk", [0.25, 0.3, 0.38, 1], [0.6, 0.7, 0.9, 1], [0.35, 0.35, 0.45, 1]),
    ("volcanic", [0.25, 0.2, 0.2, 1], [0.6, 0.45, 0.3, 1], [0.2, 0.18, 0.18, 1]),
    ("beach", [0.93, 0.86, 0.62, 1], [0.8, 1.2, 0.7, 1], [0.8, 0.75, 0.6, 1]),
    ("forest", [0.18, 0.42, 0.2, 1], [0.7, 1.0, 0.7, 1], [0.4, 0.42, 0.38, 1]),
    ("clay", [0.7, 0.42, 0.3, 1], [1.0, 0.85, 0.55, 1], [0.6, 0.35, 0.25, 1]),
    ("tundra", [0.55, 0.6, 0.52, 1], [0.8, 0.9, 0.8, 1], [0.6, 0.62, 0.6, 1]),
]


class Line:
    """The centre line: a polyline from the spawn along +Z with gentle bends."""

    def __init__(self, headings):
        self.points = [(0.0, 0.0)]
        self.headings = headings
        x = z = 0.0
        for h in headings:
            r = math.radians(h)
            x += math.sin(r) * SEGMENT
            z += math.cos(r) * SEGMENT
            self.points.append((x, z))
        self.length = SEGMENT * len(headings)

    def pose(self, s, d=0.0):
        """World position (x, 0, z) at distance s along the line, d metres to the right, and heading."""
        s = max(0.0, min(s, self.length - 1e-3))
        i = int(s // SEGMENT)
        t = (s - i * SEGMENT) / SEGMENT
        (x0, z0), (x1, z1) = self.points[i], self.points[i + 1]
        h = self.headings[i]
        r = math.radians(h)
        x = x0 + (x1 - x0) * t + math.cos(r) * d
        z = z0 + (z1 - z0) * t - math.sin(r) * d
        return [x, 0.0, z], h

    def min_distance(self, x, z):
        best = 1e9
        for (x0, z0), (x1, z1) in zip(self.points, self.points[1:]):
            dx, dz = x1 - x0, z1 - z0
            t = max(0.0, min(1.0, ((x - x0) * dx + (z - z0) * dz) / (dx * dx + dz * dz)))
            best = min(best, math.hypot(x - (x0 + dx * t), z - (z0 + dz * t)))
        return best


def make_headings(rng, index, segments, max_turn):
    straight = 5 if index == 2 else 2  # level index 2: the helicopter drops the car 110 m in
    headings = []
    h = 0.0
    for k in range(segments):
        if k >= straight and k < segments - 2:
            turn = rng.uniform(-max_turn, max_turn)
            # Keep the course heading roughly forward so levels stay compact.
            if abs(h + turn) > 50:
                turn = -turn
            h += turn
        headings.append(round(h, 2))
    return headings


class Level:
    def __init__(self, index):
        self.index = index
        self.t = index / (LEVEL_COUNT - 1)  # difficulty 0..1
        self.rng = random.Random(7919 * (index + 1))
        self.theme = THEMES[index % len(THEMES)]
        segments = 8 + round(self.t * 8)
        if index == 2:
            segments = max(segments, 9)
        max_turn = 4 + self.t * 14  # degrees per 40 m: gentle everywhere
        self.line = Line(make_headings(self.rng, index, segments, max_turn))
        self.speed_kmh = round(55 + self.t * 25)
        self.finish_s = self.line.length - 2 * SEGMENT + 8
        self.groups = {}
        self.occupied = []  # (s, half-length) along the line kept free of other pieces
        self.counter = {}

    # -- helpers ------------------------------------------------------------------------------
    def add(self, group, o):
        self.groups.setdefault(group, []).append(o)

    def next_name(self, base):
        n = self.counter.get(base, 0) + 1
        self.counter[base] = n
        return "%s%d" % (base, n)

    def free(self, s, half=6.0):
        return all(abs(s - s0) > half + h0 for s0, h0 in self.occupied)

    def take(self, s, half=6.0):
        self.occupied.append((s, half))

    def slots(self, count, lo, hi, half=6.0, rng=None):
        """Up to `count` free distances along the line between lo and hi, spread out, each taken.
        Draws from `rng` (an extension module passes its own) or the level's generator."""
        rng = rng or self.rng
        out = []
        if count <= 0 or hi <= lo:
            return out
        step = (hi - lo) / count
        for k in range(count):
            for attempt in range(12):
                s = lo + step * (k + rng.uniform(0.15, 0.85))
                if self.free(s, half):
                    self.take(s, half)
                    out.append(s)
                    break
        return out

    def rng_for(self, name):
        """A generator of this level's own for one extension module, seeded from the level and the
        name only, so modules do not shift each other's draws nor the built-in ones."""
        digest = hashlib.sha256(("%s:%d" % (name, self.index)).encode("utf-8")).digest()
        return random.Random(int.from_bytes(digest[:8], "little"))

    def place_on(self, group, prefab, base, s, d=0.0, overrides=None, tag=None, yaw=0.0, y=0.0):
        """A prefab instance at distance s along the line, d to the right, turned with the line plus
        yaw. A bare prefab name is a set piece ("hurdle"); a path ("characters/spectator") is used
        as it stands."""
        pos, h = self.line.pose(s, d)
        pos[1] = y
        path = prefab if "/" in prefab else "setpieces/" + prefab
        o = place(path, self.next_name(base), pos, h + yaw, overrides, tag)
        self.add(group, o)
        return o

    # -- build --------------------------------------------------------------------------------
    def build(self):
        self.start_s = 150.0 if self.index == 2 else 30.0
        self.take(0, self.start_s - 6)
        self.take(self.finish_s, 12)
        self.roads()
        self.ground()
        self.finish()
        self.checkpoints()
        self.arrows()
        self.zones()
        self.coins()
        self.hazards()
        self.scenery()
        for module in EXTRAS:
            if hasattr(module, "place"):
                module.place(self)
        children = [self.ground_obj, obj("Roads", children=self.groups.pop("Roads"))]
        children.append(obj("SpawnPoint", position=(0, SPAWN_HEIGHT, 0)))
        course = [r3([x, 0.0, z]) for x, z in self.line.points]
        children.append(obj("Course", components=comps(comp("CourseLine", points=course, speed_kmh=self.speed_kmh))))
        children.append(self.finish_obj)
        if self.index in (0, 2):
            children.append(self.intro())
        for g in ("CheckPoints", "Coins", "Arrows", "Hurdles", "Boosters", "Zones", "Water", "Traffic", "People",
                  "Parking", "Ramps", "Scenery"):
            if g in self.groups:
                children.append(obj(g, children=self.groups[g]))
        # Pieces of the extension modules (tools/levels/extras_*.py).
        children.append(obj("Extras", children=self.groups.get("Extras", [])))
        return obj("Level%02d" % self.index, components=[], children=children)

    def roads(self):
        joint = mesh("cylinder", (ROAD_WIDTH + 0.8, 0.02, ROAD_WIDTH + 0.8), colour=[0.16, 0.16, 0.17, 1], shadows=False)
        for i, h in enumerate(self.line.headings):
            x, z = self.line.points[i]
            self.add("Roads", obj("Road%d" % (i + 1), position=(x, 0.02, z), euler=(0, h, 0),
                                  components=mesh("road", (ROAD_WIDTH, 1, SEGMENT), shadows=False)))
            if i > 0 and abs(h - self.line.headings[i - 1]) > 0.5:
                self.add("Roads", obj("Joint%d" % i, position=(x, 0.015, z), components=joint))

    def ground(self):
        xs = [p[0] for p in self.line.points]
        zs = [p[1] for p in self.line.points]
        margin = 80.0
        x0, x1, z0, z1 = min(xs) - margin, max(xs) + margin, min(zs) - margin, max(zs) + margin
        size = (x1 - x0, 1.0, z1 - z0)
        centre = ((x0 + x1) / 2, 0.0, (z0 + z1) / 2)
        self.bounds = (x0, x1, z0, z1)
        self.ground_obj = obj("Ground", position=centre, components=comps(
            *mesh("plane", size, colour=self.theme[1], shadows=False),
            box_collider((size[0], 2.0, size[2]), center=(0, -1.0, 0))))

    def finish(self):
        pos, h = self.line.pose(self.finish_s)
        end_pos, _ = self.line.pose(self.finish_s + 18)
        rel = [end_pos[0] - pos[0], 0, end_pos[2] - pos[2]]
        r = math.radians(-h)
        local_end = [rel[0] * math.cos(r) + rel[2] * math.sin(r), 0, -rel[0] * math.sin(r) + rel[2] * math.cos(r)]
        end = obj("End", tag="end", position=local_end, components=comps(
            box_collider((ROAD_WIDTH + 4, 5, 3), center=(0, 2.5, 0), trigger=True)))
        confetti = obj("Confetti", position=(0, 5.5, 0), components=comps(comp("ParticleSystem", play_on_awake=True)))
        self.finish_obj = place("setpieces/finish_gate", "Finish", pos, h)
        self.finish_obj["children"] = [end, confetti]
        # Parking places beside the finish, off the line.
        for k in range(3):
            s = self.finish_s + 4 + k * 4.5
            side = 1 if self.index % 2 == 0 else -1
            self.place_on("Parking", "parking", "Bay", s, side * (ROAD_WIDTH / 2 + 7), yaw=90 * side)

    def checkpoints(self):
        count = 1 if self.t < 0.35 else 2
        lo, hi = self.start_s + 40, self.finish_s - 50
        for k in range(count):
            s = lo + (hi - lo) * (k + 1) / (count + 1)
            # Nudge off anything already there.
            while not self.free(s, 8):
                s += 7
            self.take(s, 8)
            self.place_on("CheckPoints", "checkpoint", "CheckPoint", s)

    def spread(self, count, lo, hi):
        """`count` distances between lo and hi for pieces beside the line (they keep the line free)."""
        if count <= 0 or hi <= lo:
            return []
        step = (hi - lo) / count
        return [lo + step * (k + self.rng.uniform(0.1, 0.9)) for k in range(count)]

    def zones(self):
        i = self.index
        lo, hi = self.start_s + 10, self.finish_s - 20
        # Fire, then water to put it out.
        if i >= 3 and i % 3 != 1:
            ss = self.slots(1, lo, (lo + hi) / 2, 4)
            if ss:
                self.place_on("Zones", "fire_zone", "FireZone", ss[0])
                s2 = ss[0] + 45
                while not self.free(s2, 4) and s2 < hi:
                    s2 += 6
                if s2 < hi:
                    self.take(s2, 4)
                    self.place_on("Zones", "water_zone", "WaterZone", s2)
        if i >= 4 and i % 2 == 0:
            for s in self.slots(1, lo, hi, 4):
                self.place_on("Zones", "slowmo_zone", "SlowMotionZone", s)
        if i >= 6 and i % 2 == 1:
            for s in self.slots(1, lo, hi, 4):
                self.place_on("Zones", "glide_zone", "CameraGlideZone", s)
        if i >= 8 and i % 4 == 0:
            ss = self.slots(1, lo, (lo + hi) / 2, 3)
            if ss:
                self.place_on("Zones", "nos_zone", "NitrousShow", ss[0])
                for s in self.slots(1, ss[0] + 40, hi, 3):
                    self.place_on("Zones", "nos_zone", "NitrousHide", s, overrides=[
                        {"component": "IncreaseSpeed", "fields": {"increaseSpeed": False}}])
        # Boosters on the line.
        if i >= 1:
            for s in self.slots(1 + (i >= 12), lo, hi, 3):
                self.place_on("Boosters", "health_booster", "HealthBooster", s)
        if i >= 5:
            # Speed boosters on the last straight stretch, where extra speed cannot miss a bend.
            s = self.finish_s - 30
            if self.free(s, 3):
                self.take(s, 3)
                self.place_on("Boosters", "speed_booster", "SpeedBooster", s)

    def hazards(self):
        t, i = self.t, self.index
        lo, hi = self.start_s + 10, self.finish_s - 20
        # Light hurdles on the line (5 each), more of them at the road's edge.
        for s in self.slots(1 + round(t * 3), lo, hi, 3):
            self.place_on("Hurdles", "hurdle", "Hurdle", s, self.rng.uniform(-1.0, 1.0))
        for s in self.spread(2 + round(t * 6), lo, hi):
            side = self.rng.choice((-1, 1))
            self.place_on("Hurdles", "hurdle", "Hurdle", s, side * self.rng.uniform(5.4, 5.9))
        # Hard hurdles (15) beside the road, fire barrels (100) and fall blasts (100) well off it.
        if i >= 3:
            for s in self.spread(1 + round(t * 4), lo, hi):
                self.place_on("Hurdles", "hurdle_hard", "HurdleHard", s, self.rng.choice((-1, 1)) * 7.8)
        if i >= 5:
            for s in self.spread(1 + round(t * 3), lo, hi):
                self.place_on("Hurdles", "hurdle_fire", "HurdleFire", s, self.rng.choice((-1, 1)) * 10.5)
        if i >= 6:
            for s in self.spread(1 + round(t * 2), lo, hi):
                self.place_on("Hurdles", "fall_blast", "FallBlast", s, self.rng.choice((-1, 1)) * 13.0)
        # Water beside the road.
        if i >= 2:
            for s in self.spread(1 + round(t * 2), lo, hi):
                self.place_on("Water", "water_pool", "Pond", s, self.rng.choice((-1, 1)) * (ROAD_WIDTH / 2 + 14),
                              y=0.03)
        # Traffic on its own road beside the course, and people on the verges.
        if i >= 4:
            self.traffic(1 + round(t * 3))
        if i >= 1:
            for s in self.spread(2 + round(t * 4), lo, hi):
                side = self.rng.choice((-1, 1))
                self.place_on("People", "person", "Person", s, side * 10.0, yaw=-90 * side)
        if i >= 9:
            self.walkers(1 + round(t * 2))
        if i >= 8 and i % 3 == 2:
            self.ramps()

    def traffic(self, cars):
        side = 1 if self.index % 2 else -1
        off = side * 28.0
        s0, s1 = self.start_s, self.finish_s - 10
        n = 10
        lane_a = [self.line.pose(s0 + (s1 - s0) * k / n, off - 2)[0] for k in range(n + 1)]
        lane_b = [self.line.pose(s0 + (s1 - s0) * k / n, off + 2)[0] for k in reversed(range(n + 1))]
        route = [r3([p[0], 0.0, p[2]]) for p in lane_a + lane_b]
        width = 9.0
        for k in range(n):
            pos, h = self.line.pose(s0 + (s1 - s0) * k / n, off)
            self.add("Traffic", obj("SideRoad%d" % (k + 1), position=(pos[0], 0.01, pos[2]), euler=(0, h, 0),
                                    components=mesh("road", (width, 1, (s1 - s0) / n + 1), shadows=False)))
        colours = [[0.8, 0.15, 0.1, 1], [0.15, 0.5, 0.85, 1], [0.95, 0.85, 0.2, 1], [0.2, 0.7, 0.3, 1]]
        for c in range(cars):
            pos = route[(c * len(route)) // max(cars, 1)]
            self.add("Traffic", place("setpieces/traffic_car", self.next_name("Car"), pos, 0, overrides=[
                {"component": "PathFollower", "fields": {"points": route, "speed": round(8 + self.t * 6, 1)}},
                {"path": "Body", "component": "MeshFilter", "fields": {"colour": colours[c % len(colours)]}}]))

    def walkers(self, count):
        lo, hi = self.start_s + 20, self.finish_s - 30
        for k in range(count):
            s = self.rng.uniform(lo, hi)
            side = self.rng.choice((-1, 1))
            a = self.line.pose(s, side * 11.5)[0]
            b = self.line.pose(s + 25, side * 11.5)[0]
            c = self.line.pose(s + 25, side * 12.5)[0]
            d = self.line.pose(s, side * 12.5)[0]
            route = [r3(p) for p in (a, b, c, d)]
            self.add("People", place("setpieces/walker", self.next_name("Walker"), a, 0, overrides=[
                {"component": "PathFollower", "fields": {"points": route}}]))

    def ramps(self):
        # A low hump on a straight stretch: 7.6 degrees up, a short top and back down.
        for s in self.slots(1, self.start_s + 40, self.finish_s - 60, 12):
            i = int(s // SEGMENT)
            if i + 1 < len(self.line.headings) and abs(self.line.headings[i] - self.line.headings[min(i + 1, len(self.line.headings) - 1)]) > 0.5:
                continue
            pos, h = self.line.pose(s)
            h_up, length, top = 0.8, 6.0, 4.0
            wedge_pts = [[-4, -h_up / 2, -length / 2], [4, -h_up / 2, -length / 2], [-4, -h_up / 2, length / 2],
                         [4, -h_up / 2, length / 2], [-4, h_up / 2, length / 2], [4, h_up / 2, length / 2]]
            parts = [
                obj("Up", position=(0, h_up / 2, -(top + length) / 2), components=comps(
                    *mesh("wedge", (8, h_up, length), colour=[0.35, 0.35, 0.37, 1]),
                    comp("MeshCollider", convex=True, points=wedge_pts))),
                obj("Top", position=(0, h_up / 2, 0), components=comps(
                    *mesh("box", (8, h_up, top), colour=[0.35, 0.35, 0.37, 1]), box_collider((8, h_up, top)))),
                obj("Down", position=(0, h_up / 2, (top + length) / 2), euler=(0, 180, 0), components=comps(
                    *mesh("wedge", (8, h_up, length), colour=[0.35, 0.35, 0.37, 1]),
                    comp("MeshCollider", convex=True, points=wedge_pts))),
            ]
            self.add("Ramps", obj(self.next_name("Hump"), position=pos, euler=(0, h, 0), children=parts))

    def coins(self):
        lo, hi = self.start_s + 5, self.finish_s - 10
        groups = 3 + round(self.t * 4)
        for s in self.slots(groups, lo, hi, 7):
            d = self.rng.choice((-1.5, 0.0, 1.5)) if self.index > 10 else 0.0
            for k in range(3):
                self.place_on("Coins", "coin", "Coin", s - 6 + k * 6, d)

    def arrows(self):
        # An arrow before every bend worth pointing at, on the line: the car picks them away.
        hs = self.line.headings
        for i in range(1, len(hs)):
            turn = hs[i] - hs[i - 1]
            if abs(turn) < 6:
                continue
            s = i * SEGMENT - 14
            if s < self.start_s or not self.free(s, 2):
                continue
            self.take(s, 2)
            self.place_on("Arrows", "arrow", "Arrow", s, 0.0, yaw=0.0)
            # Point the sign the way the road goes.
            self.groups["Arrows"][-1]["overrides"] = [{"path": "Sign", "euler": [90, 0, -30 if turn < 0 else 30]}]

    def scenery(self):
        tint = self.theme[2]
        rock_c = self.theme[3]
        x0, x1, z0, z1 = self.bounds
        trees = 40 + round(self.t * 30)
        rocks = 14 + round(self.t * 10)
        placed = 0
        tree_size = 1.0 + 0.2 * (self.index % 3)
        attempts = 0
        while placed < trees and attempts < trees * 20:
            attempts += 1
            x, z = self.rng.uniform(x0 + 5, x1 - 5), self.rng.uniform(z0 + 5, z1 - 5)
            dist = self.line.min_distance(x, z)
            if dist < 16 or (self.index >= 4 and 20 < dist < 36):
                continue
            placed += 1
            self.add("Scenery", obj("Tree%d" % placed, position=(x, 0, z), euler=(0, self.rng.uniform(0, 360), 0),
                                    components=mesh("tree", (tree_size,) * 3, colour=tint)))
        placed = 0
        attempts = 0
        while placed < rocks and attempts < rocks * 20:
            attempts += 1
            x, z = self.rng.uniform(x0 + 5, x1 - 5), self.rng.uniform(z0 + 5, z1 - 5)
            if self.line.min_distance(x, z) < 13:
                continue
            placed += 1
            self.add("Scenery", obj("Rock%d" % placed, position=(x, 0.2, z), euler=(0, self.rng.uniform(0, 360), 0),
                                    components=comps(*mesh("rock", (1.6, 1.2, 1.6), colour=rock_c, seed=3 + placed % 2),
                                                     comp("SphereCollider", radius=0.75))))
        # Cones and barrels lining the verges.
        for k in range(6 + round(self.t * 8)):
            s = self.rng.uniform(self.start_s, self.finish_s)
            side = self.rng.choice((-1, 1))
            shape = "traffic_cone" if k % 2 == 0 else "barrel"
            pos, h = self.line.pose(s, side * (ROAD_WIDTH / 2 + 1.6))
            self.add("Scenery", obj("%s%d" % ("Cone" if k % 2 == 0 else "Barrel", k + 1), position=pos,
                                    components=mesh(shape, (1, 1, 1))))

    def intro(self):
        if self.index == 0:
            girl_path = [[3.5, 0, 14], [9, 0, 15], [16, 0, 17], [24, 0, 20]]
            girl = obj("Girl", position=(3.5, 0, 14), euler=(0, 200, 0), components=comps(
                comp("Animator", controller="girl"),
                dict(comp("PathFollower", points=girl_path, speed=1.6) or {}, enabled=False) if "PathFollower" in TYPES else None),
                children=person_parts(shirt=[0.95, 0.4, 0.7, 1]))
            girl1 = obj("Girl1", active=False, position=(-7, 0, 12), euler=(0, 90, 0), components=comps(
                comp("Animator", controller="figure"), rotation_comp(-60.0, 1)),
                children=person_parts(shirt=[0.4, 0.7, 0.95, 1]))
            return obj("Intro", children=[girl, girl1])
        # Level index 2: the helicopter carries the car from the spawn 110 m down the road.
        heli_parts = [obj("Body", components=mesh("helicopter:body", (1, 1, 1))),
                      obj("Tail", components=mesh("helicopter:tail", (1, 1, 1))),
                      obj("MainRotor", position=(0, 2.55, 0), components=comps(
                          *mesh("helicopter:main_rotor", (1, 1, 1)), comp("Animator", controller="rotor"))),
                      obj("TailRotor", components=mesh("helicopter:tail_rotor", (1, 1, 1))),
                      obj("CarryPoint", position=(0, -(4.0 - SPAWN_HEIGHT), 0))]
        animator = comp("Animator", controller="helicopter")
        if animator is not None:
            animator["enabled"] = False
        heli = obj("Helicopter", components=comps(animator), children=heli_parts)
        cam = obj("HeliCam", position=(-38, 14, 40), euler=(12, 70, 0), components=comps(comp("Camera", priority=10)))
        return obj("Intro", position=(0, 4.0, 0), children=[heli, cam])


def write_level_test(index):
    """The autopilot drives the level from the spawn to the level-complete panel."""
    ended = [{"active": "/UI/LevelCompletePanel"}] + [{"active": p} for p in FAIL_PANELS]
    doc = {
        "//": "Level %d: the autopilot finishes it." % (index + 1),
        "steps": [
            {"set": {"CurrentLevel": index, "UnlockLevel": index, "SelectedCar": 0}},
            {"load": "GamePlay"},
            {"autopilot": True},
            {"until": {"any": ended}, "timeout": 300},
            {"expect": {"active": "/UI/LevelCompletePanel"}},
            {"expect": {"key": "UnlockLevel", "is": index + 1}},
        ],
    }
    write_steps(os.path.join(LEVEL_TESTS_DIR, "level%02d.json" % index), doc)


def write_steps(path, doc):
    """A scenario file with one step per line."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    steps = ",\n".join("    " + json.dumps(st, separators=(", ", ": ")) for st in doc["steps"])
    with open(path, "w", encoding="utf-8") as fh:
        fh.write('{\n  "//": %s,\n  "steps": [\n%s\n  ]\n}\n' % (json.dumps(doc["//"]), steps))


# ---------------------------------------------------------------------------------------------
# Extension modules

def load_extras():
    """The modules tools/levels/extras_*.py in sorted file-name order."""
    # Extension modules import their helpers from this file: let them share this running copy
    # (its registered types and notes) rather than load a second one.
    sys.modules.setdefault("make_levels", sys.modules[__name__])
    here = os.path.dirname(os.path.abspath(__file__))
    modules = []
    for path in sorted(glob.glob(os.path.join(here, "extras_*.py"))):
        name = os.path.splitext(os.path.basename(path))[0]
        spec = importlib.util.spec_from_file_location(name, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        modules.append(module)
    return modules


EXTRAS = []


def extra_prefabs(builtin):
    """{"folder/name": doc} from every extension module; a path given twice is an error."""
    out = {}
    taken = {"setpieces/" + name: "make_levels.py" for name in builtin}
    for module in EXTRAS:
        if not hasattr(module, "prefabs"):
            continue
        for path, doc in module.prefabs().items():
            parts = path.split("/")
            if len(parts) < 2 or any(part in ("", ".", "..") for part in parts) or "\\" in path:
                raise SystemExit("%s.py: prefab path %r: expected folder/name under content/prefabs" %
                                 (module.__name__, path))
            if path in taken:
                raise SystemExit("%s.py: prefab %s is already written by %s" % (module.__name__, path, taken[path]))
            taken[path] = module.__name__ + ".py"
            out[path] = doc
    return out


def main():
    EXTRAS.extend(load_extras())
    pieces = setpiece_prefabs()
    for name, doc in pieces.items():
        write(os.path.join(PIECES_DIR, name + ".json"), doc)
    for path, doc in extra_prefabs(pieces).items():
        write(os.path.join(ROOT, "content", "prefabs", path + ".json"), doc)
    for i in range(LEVEL_COUNT):
        lvl = Level(i)
        write(os.path.join(LEVELS_DIR, "level%02d.json" % i), lvl.build())
        write_level_test(i)
    if MISSING:
        sys.stderr.write("left out (type not registered yet): %s\n" % ", ".join(sorted(MISSING)))


if __name__ == "__main__":
    main()
