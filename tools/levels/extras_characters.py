"""Characters and crowds: spectators who throw at the car, taunters, and audience stands at the finish.

Spectators and taunters stand on the verges, clear of the road and of the other pieces beside it;
they turn to follow the car, taunt it, and the throwers lob a bottle, a tyre or a crate at it. Each
throwable is tagged "hurdle", so one that hits the car costs what a light hurdle costs. The stands
face the road just before the finish line, on the side away from the parking bays; about half of
their frozen members start to cheer when the car crosses the line.
"""

import math

from make_levels import ROAD_WIDTH, comp, comps, mesh, obj

# Part pivots of the person model: the crowd clips swing the parts about these points.
PARTS = [("Head", "person:head", (0, 1.48, 0)), ("Body", "person:torso", (0, 0.9, 0)),
         ("ArmL", "person:arm_l", (-0.31, 1.42, 0)), ("ArmR", "person:arm_r", (0.31, 1.42, 0)),
         ("LegL", "person:leg_l", (-0.12, 0.9, 0)), ("LegR", "person:leg_r", (0.12, 0.9, 0))]
# Where the right hand holds a throwable: the end of the arm, clear of the body when it swings.
HAND = (0.02, -0.7, 0.0)

SHIRTS = [[0.85, 0.2, 0.25, 1], [0.2, 0.45, 0.85, 1], [0.95, 0.75, 0.15, 1], [0.25, 0.65, 0.3, 1],
          [0.6, 0.3, 0.75, 1], [0.95, 0.5, 0.2, 1], [0.9, 0.9, 0.9, 1], [0.15, 0.15, 0.2, 1]]

IDLES = ["idle_sway", "idle_look", "idle_hips"]
TAUNTS = ["taunt_fist", "taunt_point", "taunt_jump"]
THROWS = ["throw_overarm", "throw_lob"]
VICTORIES = ["victory_jump", "victory_clap", "victory_fists"]
CHEERS = ["cheer_jump", "cheer_clap", "cheer_fists", "cheer_wave"]

# The throwers' reach. They stand about 12 m from the centre line, so the car comes within
# throwing distance as it passes; the throw flies at where the car was when the hand let go.
THROWER_REACT = 34.0
THROWER_ATTACK = 16.0
THROW_POWER = 720.0   # impulse = power x smoothed frame time: about 12 m/s for the 1 kg throwable

VERGE = (11.5, 12.8)  # sideways distance of spectators from the centre line
CLEARANCE = 3.5       # from any other piece beside the road
POND_CLEARANCE = 10.0


def person(shirt, extra=None):
    out = []
    for name, shape, at in PARTS:
        colour = shirt if name in ("Body", "ArmL", "ArmR") else None
        children = extra.get(name, []) if extra else []
        out.append(obj(name, position=at, components=mesh(shape, (1, 1, 1), colour=colour), children=children))
    return out


def throwables():
    # Held inactive under the figure; CharacterAI copies one into the hand as the car comes near.
    bottle = obj("Bottle", tag="hurdle", components=comps(
        comp("CapsuleCollider", radius=0.06, height=0.3)), children=[
        obj("Glass", components=mesh("cylinder", (0.12, 0.22, 0.12), colour=[0.2, 0.55, 0.25, 1])),
        obj("Neck", position=(0, 0.15, 0), components=mesh("cylinder", (0.05, 0.1, 0.05), colour=[0.2, 0.55, 0.25, 1]))])
    tyre = obj("Tyre", tag="hurdle", euler=(0, 0, 90), components=comps(
        *mesh("car_wheel", (0.9, 0.9, 0.9)), comp("SphereCollider", radius=0.3)))
    crate = obj("Crate", tag="hurdle", components=comps(
        *mesh("box", (0.42, 0.42, 0.42), colour=[0.6, 0.42, 0.2, 1]), comp("BoxCollider", size=[0.42, 0.42, 0.42])))
    return obj("Throwables", active=False, children=[bottle, tyre, crate])


def prefabs():
    p = {}
    hand = {"ArmR": [obj("Hand", position=HAND)]}
    p["characters/thrower"] = obj("Thrower", tag="public", components=comps(
        comp("Animator", controller="spectator"),
        comp("CharacterAI", reactiveDistance=THROWER_REACT, attackingDistance=THROWER_ATTACK, throwPower=THROW_POWER,
             objectTransform="ArmR/Hand",
             objectsToBeThrown=["Throwables/Bottle", "Throwables/Tyre", "Throwables/Crate"],
             idleAnimations=IDLES, tauntAnimations=TAUNTS, throwAnimations=THROWS, victoryAnimations=VICTORIES),
        comp("CapsuleCollider", radius=0.3, height=1.8, center=[0, 0.9, 0])),
        children=person(SHIRTS[0], hand) + [throwables()])
    p["characters/taunter"] = obj("Taunter", tag="public", components=comps(
        comp("Animator", controller="spectator"),
        comp("CharacterAITaunters", idleAnimations=IDLES, tauntAnimations=TAUNTS, victoryAnimations=VICTORIES),
        comp("CapsuleCollider", radius=0.3, height=1.8, center=[0, 0.9, 0])),
        children=person(SHIRTS[1]))
    p["characters/audience_stand"] = audience_stand()
    return p


def audience_stand():
    """Three tiers facing +Z (the road). The front row is always lively; the two rows behind stand
    frozen until the finish, when about half of them start to cheer."""
    tiers = []
    members = []
    for row in range(3):
        height = 0.4 * (row + 1)
        z = -1.3 * row
        tiers.append(obj("Tier%d" % (row + 1), position=(0, height / 2, z), components=comps(
            *mesh("box", (9, height, 1.3), colour=[0.55, 0.55, 0.6, 1] if row % 2 == 0 else [0.45, 0.45, 0.52, 1]),
            comp("BoxCollider", size=[9, height, 1.3]))))
        for k in range(5):
            x = -3.6 + 1.8 * k + (0.25 if row % 2 else -0.1)
            shirt = SHIRTS[(row * 5 + k * 3) % len(SHIRTS)]
            if row == 0:
                figure = comps(comp("Animator", controller="audience"),
                               comp("CharacterAudienceAI", animationsNames=["idle_sway", "idle_look", "cheer_clap"]))
            else:
                figure = comps(comp("Animator", controller="audience"),
                               comp("CharacterAudienceAI", animationsNames=CHEERS), comp("audiencewin"))
            members.append(obj("Fan%d" % (row * 5 + k + 1), position=(x, height, z), components=figure,
                               children=person(shirt)))
    return obj("AudienceStand", children=tiers + [obj("Crowd", children=members)])


def occupied_beside(level):
    """Positions of the pieces already beside the road: (x, z, clearance)."""
    out = []
    for group, items in level.groups.items():
        if group in ("Roads", "Scenery"):
            continue
        for o in items:
            p = o.get("position")
            if p:
                out.append((p[0], p[2], POND_CLEARANCE if group == "Water" else CLEARANCE))
    return out


def clear_spot(level, taken, s, d):
    pos, _ = level.line.pose(s, d)
    if level.line.min_distance(pos[0], pos[2]) < VERGE[0] - 0.3:  # a bend brings the road closer
        return False
    return all(math.hypot(pos[0] - x, pos[2] - z) >= c for x, z, c in taken)


def place(level):
    i, t = level.index, level.t
    if i < 1:
        return  # the first level keeps its intro figures to themselves
    rng = level.rng_for("characters")
    taken = occupied_beside(level)
    lo, hi = level.start_s + 25, level.finish_s - 30
    throwers = 1 + round(t * 2) if i >= 3 else 0
    taunters = 2 + round(t * 3)
    kinds = ["thrower"] * throwers + ["taunter"] * taunters
    rng.shuffle(kinds)
    if kinds and hi > lo:
        step = (hi - lo) / len(kinds)
        for k, kind in enumerate(kinds):
            for attempt in range(10):
                s = lo + step * (k + rng.uniform(0.1, 0.9))
                side = rng.choice((-1, 1))
                d = side * rng.uniform(*VERGE)
                if not clear_spot(level, taken, s, d):
                    continue
                o = level.place_on("Extras", "characters/" + kind, kind.capitalize(), s, d, yaw=-90 * side)
                pos = o["position"]
                taken.append((pos[0], pos[2], CLEARANCE))
                break
    if i >= 2:
        # The stand faces the road from the side away from the parking bays beside the finish.
        bays = 1 if i % 2 == 0 else -1
        side = -bays
        level.place_on("Extras", "characters/audience_stand", "AudienceStand", level.finish_s - 3,
                       side * (ROAD_WIDTH / 2 + 8.5), yaw=-90 * side)
