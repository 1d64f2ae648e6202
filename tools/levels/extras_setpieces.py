"""Trigger hazards, escorts and projectiles, moving and shattering props: their prefabs
(content/prefabs/setpieces/) and where each level puts them (its "Extras" group).

prefabs() returns {"setpieces/<name>": doc}; place(level) adds this module's pieces to a level.
Every piece is placed so that the car on the course line gets by: hazards drop beside the line or
across the road's edges, and the pieces that cost most (the blast zones) stand off the road. The
mix grows with the level number: more kinds and more of each as the difficulty rises.
"""

import math

import make_levels as ml

ROAD_HALF = ml.ROAD_WIDTH / 2


def c(type_name, **fields):
    """One of this module's own components (always written, whatever the scan of the source finds)."""
    out = {"type": type_name}
    out.update(fields)
    return out


def mesh(shape, size, colour=None, material=None, shadows=None, seed=None):
    mf = {"shape": shape, "size": ml.r3(size)}
    if colour is not None:
        mf["colour"] = [round(x, 3) for x in colour]
    if seed is not None:
        mf["seed"] = seed
    mr = {}
    if material is not None:
        mr["material"] = material
    if shadows is not None:
        mr["cast_shadows"] = shadows
    return [c("MeshFilter", **mf), c("MeshRenderer", **mr)]


def box(size, center=(0, 0, 0), trigger=False):
    f = {"size": ml.r3(size)}
    if any(center):
        f["center"] = ml.r3(center)
    if trigger:
        f["is_trigger"] = True
    return c("BoxCollider", **f)


ZONE_LIFT = 0.3  # zones float clear of the ground, so the ground's body never pairs with them


def zone(width=ml.ROAD_WIDTH + 2, depth=3.0, height=3.5):
    """The trigger across the road that the car drives into."""
    return box((width, height, depth), (0, ZONE_LIFT + height / 2, 0), trigger=True)


def effect(preset, playing=False, **settings):
    s = {"preset": preset}
    s.update(settings)
    return c("ParticleSystem", settings=s, play_on_awake=playing)


def o(name, position=None, euler=None, components=(), children=(), tag=None, active=None, scale=None, layer=None):
    return ml.obj(name, position=position, euler=euler, scale=scale, tag=tag, active=active,
                  components=components, children=children, layer=layer)


ORANGE = [0.95, 0.5, 0.1, 1]
RED = [0.85, 0.12, 0.08, 1]
STEEL = [0.55, 0.57, 0.6, 1]
YELLOW = [0.95, 0.8, 0.15, 1]
WOOD = [0.62, 0.42, 0.22, 1]
DARK = [0.12, 0.12, 0.13, 1]


def helicopter_parts(colour=None):
    return ml.helicopter_parts(colour=colour, rotor=[c("Animator", controller="rotor")])


def warning_strip(depth=3.0, colour=(0.95, 0.8, 0.15, 1)):
    return o("Mark", position=(0, 0.03, 0),
             components=mesh("box", (ml.ROAD_WIDTH, 0.02, depth * 0.3), colour=list(colour), shadows=False))


def sign(name, at, colour=YELLOW, active=None):
    # A warning sign on a post: the board faces the oncoming car (-Z).
    return o(name, position=at, active=active, children=[
        o("Post", position=(0, 1.0, 0), components=mesh("cylinder", (0.12, 2.0, 0.12), colour=STEEL)),
        o("Board", position=(0, 2.2, 0), euler=(0, 0, 45), components=mesh("box", (1.0, 1.0, 0.08), colour=colour)),
        o("Glyph", position=(0, 2.2, -0.05), components=mesh("box", (0.16, 0.6, 0.02), colour=DARK)),
    ])


def crate(size=1.4, colour=WOOD):
    return mesh("box", (size, size, size), colour=colour)


# ---------------------------------------------------------------------------------------------
# Prefabs

def prefabs():
    p = {}

    # Two boulders over the road's edges; they fall when the car comes (each a light hurdle).
    p["rock_drop"] = o("RockDrop", components=[c("rocks", rock1="Rock1", rock2="Rock2"), zone()], children=[
        warning_strip(),
        o("Rock1", position=(-5.6, 12, 22), tag="hurdle", components=mesh("rock", (1.6, 1.4, 1.6), seed=5) + [
            c("Rigidbody", mass=120.0, use_gravity=False), c("SphereCollider", radius=0.75)]),
        o("Rock2", position=(5.8, 14, 27), tag="hurdle", components=mesh("rock", (1.8, 1.5, 1.8), seed=6) + [
            c("Rigidbody", mass=140.0, use_gravity=False), c("SphereCollider", radius=0.8)]),
    ])

    # A wrecked car hanging from a crane hook beside the road; it drops as the car passes.
    p["wreck_drop"] = o("WreckDrop", components=[c("helicarhurd", dmgcar="Wreck"), zone()], children=[
        o("Wreck", position=(6.4, 10, 24), euler=(0, 70, 12), tag="hurdlehard", components=[
            c("Rigidbody", mass=900.0, use_gravity=False), box((1.9, 1.3, 4.2), (0, 0.65, 0))], children=[
            ml.model_part("Body", "car:body", colour=[0.35, 0.3, 0.28, 1]),
            ml.model_part("Cabin", "car:cabin", colour=[0.3, 0.3, 0.3, 1]),
            o("Smoke", position=(0, 1.0, 0.8), components=[effect("smoke", playing=True)]),
        ]),
        o("Cable", position=(6.4, 14.5, 24), components=mesh("cylinder", (0.06, 7.0, 0.06), colour=DARK)),
    ])

    # A helicopter hovering over the road with five hurdles slung under it, cut loose 0.1 s after
    # the car's entry. The centre lane stays clear.
    hurdles = []
    for k, x in enumerate((-6.2, -4.9, 4.9, 6.2, 7.6)):
        hurdles.append(o("Hurdle%d" % (k + 1), position=(x, 10.5 + 0.3 * k, 34), tag="hurdle",
                         components=mesh("barrel", (1, 1, 1), colour=ORANGE) + [
                             c("Rigidbody", mass=25.0, use_gravity=False),
                             c("CapsuleCollider", radius=0.32, height=0.9, center=[0, 0.45, 0])]))
    p["heli_hurdles"] = o("HeliHurdles", components=[
        c("helicopterhurd", helicopter="Helicopter", hurd1="Hurdle1", hurd2="Hurdle2", hurd3="Hurdle3",
          hurd4="Hurdle4", hurd5="Hurdle5"), zone()], children=[
        warning_strip(),
        o("Helicopter", position=(1, 14, 34), euler=(0, 90, 0), children=helicopter_parts([0.3, 0.4, 0.3, 1])),
    ] + hurdles)

    # A crate that drops beside the road and bursts 2 s later; the burst's own component keeps it
    # off until then.
    p["box_burst"] = o("BoxBurst", components=[c("boxgravity", box="Box", blast="Blast#ParticleSystem"), zone()],
                       children=[
        o("Box", position=(6.4, 9, 20), tag="hurdle", components=crate(1.4) + [
            c("Rigidbody", mass=60.0, use_gravity=False), box((1.4, 1.4, 1.4))]),
        o("Blast", position=(6.4, 0.8, 20), components=[
            effect("blast"), c("boxblast", blast=".#ParticleSystem")]),
    ])

    # A boom barrier on the right verge that swings down over the road's edge.
    p["block_gate"] = o("BlockGate", components=[c("blocktrigger", block="Boom"), zone()], children=[
        o("Post", position=(6.2, 0.6, 18), components=mesh("box", (0.5, 1.2, 0.5), colour=STEEL)),
        o("Boom", position=(6.2, 1.1, 18), euler=(0, 0, -80), components=[c("Animator", controller="block")],
          children=[o("Arm", position=(-2.0, 0, 0), components=mesh("box", (4.0, 0.25, 0.25), colour=RED) + [
              box((4.0, 0.25, 0.25))])]),
    ])

    # A crane beside the road swinging its arm over the course.
    p["crane"] = o("Crane", components=[c("crane", crane1="Crane"), zone()], children=[
        o("Crane", position=(-15, 0, 20), components=[c("Animator", controller="crane")], children=[
            o("Mast", position=(0, 5, 0), components=mesh("box", (1.0, 10, 1.0), colour=YELLOW)),
            o("Arm", position=(0, 10, 0), children=[
                o("Jib", position=(0, 0, 6), components=mesh("box", (0.6, 0.6, 13), colour=YELLOW)),
                o("Hook", position=(0, 0, 12), children=[
                    o("Load", position=(0, -1.5, 0), components=crate(1.6, STEEL))]),
            ]),
        ]),
    ])

    # Three warning signs that pop up, and a crate beside them that bursts into its triangles.
    p["sign_popup"] = o("SignPopup", components=[c("spritesactive", arr1="Sign1", arr2="Sign2", arr3="Crate"), zone()],
                        children=[
        sign("Sign1", (-6.6, 0, 12)), sign("Sign2", (6.6, 0, 16)),
        o("Crate", position=(7.6, 0.7, 24), active=False, components=crate(1.4, [0.7, 0.5, 0.25, 1]) + [
            box((1.4, 1.4, 1.4)), c("TriangleExplosion", shater=True)]),
    ])

    # A loose tyre rolling in from the verge, spinning, then left to physics.
    p["rolling_tyre"] = o("RollingTyre", components=[c("tiretrigger", tire1="Tyre"), zone()], children=[
        o("Tyre", position=(9, 0.6, 30), tag="hurdle", components=[
            c("Animator", controller="tyre"), dict(c("tirerotate", speed=9.0), enabled=False),
            c("Rigidbody", mass=20.0, is_kinematic=True), c("SphereCollider", radius=0.6)], children=[
            o("Spin", children=[o("Ring", euler=(90, 0, 0), components=mesh("torus", (1, 1, 1), colour=DARK))]),
        ]),
    ])

    # A truck in a yard on the right drives out through its gates along the verge, shedding its
    # barrels; from then on a chute keeps dropping new pairs of barrels by the road.
    barrels = []
    for k, (x, z) in enumerate(((-0.45, -1.6), (0.45, -1.6), (-0.45, -0.6), (0.45, -0.6))):
        barrels.append(o("Barrel%d" % (k + 1), position=(x, 1.6, z), tag="hurdle",
                         components=mesh("barrel", (1, 1, 1), colour=RED) + [
                             c("Rigidbody", mass=30.0, is_kinematic=True),
                             c("CapsuleCollider", radius=0.32, height=0.9, center=[0, 0.45, 0])]))
    route = [o("P%d" % (k + 1), position=at) for k, at in enumerate(((12, 0, 4), (12, 0, 14), (9, 0, 26),
                                                                        (9, 0, 48), (11, 0, 70)))]
    p["barrel_truck"] = o("BarrelTruck", components=[c("trucktriigger", truck1="Truck", gate1="Gate1", gate2="Gate2",
                                                         dropbarrel="Truck/Barrel1", dropbarrel1="Truck/Barrel2",
                                                         dropbarrel2="Truck/Barrel3", dropbarrel3="Truck/Barrel4",
                                                         barrelpos="Chute/Out1", barrelpos1="Chute/Out2"),
                                                       zone()], children=[
        warning_strip(),
        o("Truck", position=(12, 0, 4), components=[
            c("PathFollower", path="../Route", speed=7.0, loop=False), box((2.2, 1.2, 5.0), (0, 0.9, 0))],
          children=barrels + [
            o("Bed", position=(0, 0.8, -1.0), components=mesh("box", (2.2, 0.5, 3.2), colour=STEEL)),
            o("Cab", position=(0, 1.3, 1.6), components=mesh("box", (2.2, 1.8, 1.6), colour=[0.2, 0.45, 0.8, 1])),
            o("Wheels", position=(0, 0.4, 0), components=mesh("box", (2.4, 0.7, 4.4), colour=DARK)),
        ]),
        o("Route", children=route),
        o("Gate1", position=(10.2, 0, 10), euler=(0, 180, 0), components=[c("Animator", controller="gate")],
          children=[o("Leaf", position=(1.0, 1.0, 0), components=mesh("box", (2.0, 2.0, 0.15), colour=STEEL))]),
        o("Gate2", position=(13.8, 0, 10), components=[c("Animator", controller="gate")],
          children=[o("Leaf", position=(1.0, 1.0, 0), components=mesh("box", (2.0, 2.0, 0.15), colour=STEEL))]),
        o("Chute", position=(7.4, 0, 40), components=[c("ObjectSpawner")], children=[
            o("Tower", position=(0, 2.0, 0), components=mesh("box", (1.2, 4.0, 1.2), colour=STEEL)),
            o("Out1", position=(-0.4, 4.6, -0.6)), o("Out2", position=(-0.4, 4.6, 0.6)),
        ]),
    ])

    # A flatbed beside the road that rolls along only while the car is in the long zone.
    cargo_route = [o("P%d" % (k + 1), position=(-9, 0, z)) for k, z in enumerate((0, 60))]
    p["cargo_truck"] = o("CargoTruck", components=[c("cargobox", truck1="Truck"),
                                                    box((ml.ROAD_WIDTH + 2, 3.5, 40), (0, ZONE_LIFT + 1.75, 20), trigger=True)],
                         children=[
        o("Truck", position=(-9, 0, 0), components=[c("PathFollower", path="../Route", speed=9.0, loop=False)],
          children=[
            o("Bed", position=(0, 0.9, -1.0), components=mesh("box", (2.3, 0.4, 4.0), colour=STEEL)),
            o("Cab", position=(0, 1.3, 2.0), components=mesh("box", (2.3, 1.8, 1.6), colour=[0.85, 0.55, 0.1, 1])),
            o("Cargo", position=(0, 1.8, -1.0), components=crate(1.6)),
            o("Wheels", position=(0, 0.4, 0), components=mesh("box", (2.5, 0.7, 5.0), colour=DARK)),
        ]),
        o("Route", children=cargo_route),
    ])

    # A fire column on the left verge pulsing on and off once the car has come by.
    p["fire_column"] = o("FireColumn", components=[c("particlefire", firecylinder="Column"), zone()], children=[
        o("Vent", position=(-6.8, 0.15, 16), components=mesh("cylinder", (1.6, 0.3, 1.6), colour=DARK)),
        o("Column", position=(-6.8, 0, 16), children=[
            o("Flame", position=(0, 2.5, 0), components=mesh("cylinder", (1.1, 5.0, 1.1), colour=[1.0, 0.45, 0.05, 1],
                                                               material="emissive", shadows=False)),
            o("Fire", position=(0, 0.3, 0), components=[effect("fire", playing=True)]),
        ]),
    ])

    # Floating, spinning and pulsing beacons beside the road.
    p["beacon"] = o("Beacon", children=[
        o("Float", position=(0, 2.0, 0), euler=(-90, 0, 0), components=mesh("sphere", (0.8, 0.8, 0.8), colour=[0.2, 0.9, 1.0, 1],
                                                                         material="emissive", shadows=False) + [
            c("AnimationScript", isAnimated=True, isRotating=True, isFloating=True, isScaling=True,
              rotationAngle=[0, 0, 1], rotationSpeed=90.0, floatSpeed=0.01, floatRate=1.0,
              startScale=[1, 1, 1], endScale=[1.4, 1.4, 1.4], scaleSpeed=2.0, scaleRate=1.5)]),
        o("Stand", position=(0, 0.5, 0), components=mesh("cylinder", (0.3, 1.0, 0.3), colour=STEEL)),
    ])

    # A figure walking a round of waypoints on the verge and leaving at the end.
    wps = [o("WP%d" % (k + 1), position=at, components=[c("Waypoint")] + mesh("cone", (0.4, 0.6, 0.4), colour=YELLOW))
           for k, at in enumerate(((0, 0, 0), (0, 0, 14), (2.5, 0, 20), (2.5, 0, 34), (0, 0, 40)))]
    p["waypoint_walk"] = o("WaypointWalk", components=[c("WaypointManager")], children=[
        o("Waypoints", children=wps),
        o("Rider", components=[c("WaypointRider", movementSpeed=1.8), c("Animator", controller="rider")],
          children=ml.person_parts(shirt=[0.3, 0.8, 0.4, 1])),
    ])

    # A small aeroplane parked by the road (the level's moving-plane marker).
    p["parked_plane"] = o("ParkedPlane", components=[c("MovePlane")], children=[
        o("Fuselage", position=(0, 1.4, 0), components=mesh("capsule", (1.4, 7.0, 1.4), colour=[0.9, 0.9, 0.95, 1])),
        o("Wing", position=(0, 1.4, 0.4), components=mesh("box", (9.0, 0.15, 1.4), colour=[0.8, 0.2, 0.2, 1])),
        o("TailFin", position=(0, 2.4, -3.0), components=mesh("box", (0.15, 1.4, 1.0), colour=[0.8, 0.2, 0.2, 1])),
    ])

    p["heli_escort"] = escort_prefab()
    return {"setpieces/" + name: doc for name, doc in p.items()}


# The escort: a helicopter holding station over the car with three fireballs slung under it, three
# markers running alongside the car, and three launch zones, each sending one fireball at a blast
# target beside the road. The level places the zones and targets along its own course.
ESCORT_SHOTS = 3
MARKERS = ["pngmovewithcar", "pngmovewithcar1", "pngmovewithcar2"]
SHOTS = [("fireballhit", "arr"), ("fireballhit1", "arr1"), ("fireballhit2", "arr2")]


def escort_prefab():
    fireballs = []
    for k in range(ESCORT_SHOTS):
        fireballs.append(o("Fireball%d" % (k + 1), position=(-0.8 + 0.8 * k, -1.2, 0.5), tag="target", components=
                           mesh("sphere", (0.7, 0.7, 0.7), colour=[1.0, 0.35, 0.05, 1], material="emissive", shadows=False) + [
                               c("Rigidbody", mass=5.0, is_kinematic=True, use_gravity=False), c("SphereCollider", radius=0.35)],
                           children=[o("Missile", components=[
                               effect("fire", emission_rate=60, lifetime=0.6, start_speed=1.0, start_size=0.6),
                               dict(c("TrailRenderer", time=0.8, width=0.5, colour=[1.0, 0.6, 0.2, 1]), enabled=False)])]))
    children = [o("Helicopter", position=(0, 8.6, 40), components=[c("HeliMoveWithCar", heli=".")],
                  children=fireballs + helicopter_parts([0.2, 0.25, 0.3, 1]))]
    for k, kind in enumerate(MARKERS):
        children.append(o("Marker%d" % (k + 1), position=(0, -4.9, 30 + 20 * k), components=[c(kind)], children=[
            o("Arrow", position=(0, 6.0, 0), euler=(90, 0, 0), components=mesh("cone", (0.8, 1.2, 0.8), colour=[1.0, 0.2, 0.1, 1],
                                                                           material="emissive", shadows=False))]))
    for k, (kind, arr) in enumerate(SHOTS):
        fields = {"fireball": "../Helicopter/Fireball%d" % (k + 1), "heli": "../Helicopter",
                  arr: "../Marker%d" % (k + 1), "target": "../Target%d" % (k + 1),
                  "missile": "../Helicopter/Fireball%d/Missile#ParticleSystem" % (k + 1)}
        children.append(o("Launch%d" % (k + 1), position=(0, 0, 60 + 60 * k), components=[c(kind, **fields), zone()]))
        children.append(o("Target%d" % (k + 1), position=(9, 0, 100 + 60 * k), components=[
            c("carblastgola", explosion="Boom#ParticleSystem", bullet="../Helicopter/Fireball%d" % (k + 1)),
            box((3.0, 3.0, 3.0), (0, 1.5, 0), trigger=True)], children=[
            o("Pad", position=(0, 0.03, 0), components=mesh("cylinder", (3.0, 0.04, 3.0), colour=[0.5, 0.1, 0.05, 1],
                                                             shadows=False)),
            o("Boom", position=(0, 1.0, 0), components=[effect("blast")])]))
    return o("HeliEscort", children=children)


# ---------------------------------------------------------------------------------------------
# Placement

# (prefab, first level index, component classes it carries, slot half-length along the line)
KINDS = [
    ("beacon", 0, ["AnimationScript"], 3),
    ("rock_drop", 1, ["rocks"], 16),
    ("sign_popup", 2, ["spritesactive", "TriangleExplosion"], 14),
    ("box_burst", 2, ["boxgravity", "boxblast"], 12),
    ("fire_column", 3, ["particlefire"], 10),
    ("crane", 3, ["crane"], 14),
    ("wreck_drop", 4, ["helicarhurd"], 14),
    ("cargo_truck", 4, ["cargobox"], 24),
    ("block_gate", 5, ["blocktrigger"], 10),
    ("rolling_tyre", 5, ["tiretrigger", "tirerotate"], 18),
    ("parked_plane", 6, ["MovePlane"], 4),
    ("heli_hurdles", 7, ["helicopterhurd"], 20),
    ("waypoint_walk", 8, ["WaypointRider", "Waypoint", "WaypointManager"], 4),
    ("barrel_truck", 9, ["trucktriigger", "ObjectSpawner"], 30),
]
# Levels (0-based) with the escort helicopter and its fireballs; level index 2 has its own intro
# helicopter, so the escort joins the later levels.
ESCORT_LEVELS = (10, 16, 22, 28)
# Decorative kinds stand beside the road, not on a slot of the line.
BESIDE = {"beacon": 12.0, "parked_plane": 26.0, "waypoint_walk": 12.5}


def kinds_for(index, t):
    """The kinds a level carries, and how many of each: more kinds and more copies as t rises."""
    open_kinds = [k for k in KINDS if k[1] <= index]
    wanted = max(3 if index >= 3 else 1, 1 + round(t * 10))
    # What the level newly brings first, then the rest in an order that rotates with the level.
    newest = sorted((k for k in open_kinds if k[1] >= index - 2), key=lambda k: -k[1])
    rest = [k for k in open_kinds if k not in newest]
    shift = index % max(1, len(rest))
    order = newest + rest[shift:] + rest[:shift]
    out = []
    for k in order[:wanted]:
        copies = 2 if k[0] in ("rock_drop", "box_burst", "beacon") and t > 0.5 else 1
        out.append((k, copies))
    return out


# Children of a piece that stand along the road are moved onto the bends and heights of the course,
# so a drop that should land beside the line does not end up on it where the road curves, nor in the
# air or under the road where it climbs.
FOLLOW_GROUPS = ("Route", "Waypoints")
# Children whose own animation places them (the tyre rolls in along its clip).
NO_BEND = ("Tyre",)


def bend_overrides(level, doc, s, heading):
    root, _ = level.line.pose(s)
    h = math.radians(heading)
    out = []

    def local(path, pos):
        x, y, z = pos
        if abs(z) < 6:
            return
        world, _ = level.line.pose(s + z, x)
        dx, dz = world[0] - root[0], world[2] - root[2]
        # Into the root's frame: undo its heading (yaw about +Y).
        lx = dx * math.cos(h) - dz * math.sin(h)
        lz = dx * math.sin(h) + dz * math.cos(h)
        # And onto the course's height there (the ground's, for a part beyond the road).
        out.append({"path": path, "position": ml.r3([lx, y + world[1] - root[1], lz])})

    for child in doc.get("children", []):
        if child["name"] in FOLLOW_GROUPS:
            for g in child.get("children", []):
                if "position" in g:
                    local(child["name"] + "/" + g["name"], g["position"])
        elif "position" in child and child["name"] not in NO_BEND:
            local(child["name"], child["position"])
    return out


_PREFABS = None


def spread_along(level, count, lo, hi, rng):
    """`count` distances spread evenly between lo and hi. The course is already dense with coins,
    boosters and zones, so a piece moves towards a free stretch where there is one near, and
    otherwise shares its stretch: its hazards stand beside the line, not on it. It keeps off the
    stretches where the racing line swerves round hurdles (their hazards would stand in its way)."""
    out = []
    step = (hi - lo) / max(count, 1)
    shifts = [0.0]
    for k in range(1, int(step / 2 // 4) + 1):
        shifts += [4.0 * k, -4.0 * k]
    for k in range(count):
        s = lo + step * (k + rng.uniform(0.3, 0.7))
        clear = [d for d in shifts if level.clear_of_swerves(s + d)]
        free = [d for d in clear if level.free(s + d, 3)]
        s += (free or clear or [0.0])[0]
        level.take(s, 3)
        out.append(s)
    return out


_PREFABS = None

# Kinds a level leaves out (by 0-based index): none now that the autopilot backs off and re-aims
# after a hit; levels 22, 24 and 26 carry their full set pieces again.
LEAVE_OUT = {}


def place(level):
    global _PREFABS
    if _PREFABS is None:
        _PREFABS = prefabs()
    i, t = level.index, level.t
    # Clear of the finish: a car knocked aside needs room to find the line again.
    lo, hi = level.start_s + 25, level.finish_s - 90
    rng = level.rng_for("extras_setpieces")
    on_line = []
    for (name, _, _, _), copies in kinds_for(i, t):
        if name in LEAVE_OUT.get(i, ()):
            continue
        base = "".join(w.capitalize() for w in name.split("_"))
        for k in range(copies):
            if name in BESIDE:
                s = rng.uniform(lo, hi)
                level.place_on("Extras", name, base, s, rng.choice((-1, 1)) * BESIDE[name])
            else:
                on_line.append((name, base))
    rng.shuffle(on_line)
    for (name, base), s in zip(on_line, spread_along(level, len(on_line), lo, hi, rng)):
        _, heading = level.line.pose(s)
        level.place_on("Extras", name, base, s, 0.0,
                       overrides=bend_overrides(level, _PREFABS["setpieces/" + name], s, heading) or None)
    if i in ESCORT_LEVELS:
        place_escort(level)


def place_escort(level):
    """The escort's zones and targets go along the course, the helicopter near the start."""
    lo, hi = level.start_s + 40, level.finish_s - 60
    if hi - lo < 120:
        return
    overrides = []
    spacing = (hi - lo) / ESCORT_SHOTS
    heli_at, h0 = level.line.pose(level.start_s + 40)
    overrides.append({"path": "Helicopter", "position": ml.r3([heli_at[0], 8.6, heli_at[2]])})
    for k in range(len(MARKERS)):
        at, h = level.line.pose(level.start_s + 30 + 20 * k)
        overrides.append({"path": "Marker%d" % (k + 1), "position": ml.r3([at[0], -4.9, at[2]])})
    for k in range(ESCORT_SHOTS):
        s = lo + spacing * k
        level.take(s, 3)
        at, h = level.line.pose(s)
        overrides.append({"path": "Launch%d" % (k + 1), "position": ml.r3(at), "euler": ml.r3([0, h, 0])})
        side = 1 if k % 2 == 0 else -1
        tgt, th = level.line.pose(s + 45, side * 10.0)
        overrides.append({"path": "Target%d" % (k + 1), "position": ml.r3(tgt), "euler": ml.r3([0, th, 0])})
    level.add("Extras", ml.place("setpieces/heli_escort", level.next_name("HeliEscort"), [0, 0, 0], 0.0,
                                 overrides=overrides))


def component_counts(index):
    """Which of this module's component classes a level gets (for the placement rules below)."""
    out = set()
    for (name, _, classes, _), _ in kinds_for(index, index / (ml.LEVEL_COUNT - 1)):
        if name not in LEAVE_OUT.get(index, ()):
            out.update(classes)
    if index in ESCORT_LEVELS:
        out.update(["HeliMoveWithCar", "carblastgola"] + MARKERS + [k for k, _ in SHOTS])
    return out


def check_rules():
    """Every class in at least two levels, and three or more in each level from level 4 on."""
    seen = {}
    for i in range(ml.LEVEL_COUNT):
        got = component_counts(i)
        for cls in got:
            seen[cls] = seen.get(cls, 0) + 1
        if i >= 3 and len(got) < 3:
            raise SystemExit("extras_setpieces: level %d carries only %d set-piece classes" % (i + 1, len(got)))
    every = {cls for _, _, classes, _ in KINDS for cls in classes}
    every.update(["HeliMoveWithCar", "carblastgola"] + MARKERS + [k for k, _ in SHOTS])
    thin = sorted(cls for cls in every if seen.get(cls, 0) < 2)
    if thin:
        raise SystemExit("extras_setpieces: in fewer than two levels: " + ", ".join(thin))


check_rules()
