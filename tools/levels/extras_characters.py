"""Characters and crowds: spectators who throw at the car, taunters, and audience stands at the finish.

Spectators and taunters stand on the verges, clear of the road and of the other pieces beside it;
they turn to follow the car, taunt it, and the throwers lob a bottle, a tyre or a crate at it. Each
throwable is tagged "hurdle", so one that hits the car costs what a light hurdle costs. The stands
face the road just before the finish line, on the side away from the parking bays; about half of
their frozen members start to cheer when the car crosses the line.
"""

import math

from make_levels import ROAD_WIDTH, comp, comps, mesh, obj

# A figure is six parts hung at their pivots (the crowd clips swing each part about its pivot), each
# dressed in plain boxes placed relative to that pivot, so a figure's look does not depend on how a
# composed model's parts are drawn, and every piece takes its own colour.
PIVOTS = {"Head": (0, 1.48, 0), "Body": (0, 0.9, 0), "ArmL": (-0.31, 1.42, 0), "ArmR": (0.31, 1.42, 0),
          "LegL": (-0.12, 0.9, 0), "LegR": (0.12, 0.9, 0)}
# Where the right hand holds a throwable: the end of the arm, clear of the body when it swings.
HAND = (0.02, -0.7, 0.0)
SKINS = [[0.92, 0.74, 0.6, 1], [0.78, 0.57, 0.42, 1], [0.55, 0.38, 0.26, 1], [0.98, 0.82, 0.7, 1]]
TROUSERS = [[0.2, 0.22, 0.3, 1], [0.3, 0.25, 0.2, 1], [0.15, 0.25, 0.45, 1], [0.35, 0.35, 0.35, 1]]


def piece(name, size, at, colour, shadows=True):
    return obj(name, position=at, components=mesh("box", size, colour=colour, shadows=None if shadows else False))


def person(shirt, look=0, extra=None):
    """The six parts of a figure; `look` picks skin and trousers, `extra` adds children to a part."""
    skin, legs = SKINS[look % len(SKINS)], TROUSERS[(look // 3) % len(TROUSERS)]
    # Eight boxes: at phone scale face, shirt, sleeves, hands and trouser legs are what reads as a person,
    # and a level holds hundreds of these figures.
    dress = {
        "Head": [piece("Face", (0.26, 0.3, 0.26), (0, 0.18, 0), skin)],
        "Body": [piece("Shirt", (0.46, 0.62, 0.26), (0, 0.28, 0), shirt)],
        "ArmL": [piece("Sleeve", (0.14, 0.62, 0.14), (-0.02, -0.29, 0), shirt),
                 piece("Palm", (0.12, 0.12, 0.12), (-0.02, -0.66, 0), skin, False)],
        "ArmR": [piece("Sleeve", (0.14, 0.62, 0.14), (0.02, -0.29, 0), shirt),
                 piece("Palm", (0.12, 0.12, 0.12), (0.02, -0.66, 0), skin, False)],
        "LegL": [piece("Leg", (0.17, 0.9, 0.2), (0, -0.45, 0), legs)],
        "LegR": [piece("Leg", (0.17, 0.9, 0.2), (0, -0.45, 0), legs)],
    }
    return [obj(name, position=at, children=dress[name] + (extra.get(name, []) if extra else []))
            for name, at in PIVOTS.items()]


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
        comp("Animator", controller="onlooker"),
        comp("CharacterAI", reactiveDistance=THROWER_REACT, attackingDistance=THROWER_ATTACK, throwPower=THROW_POWER,
             objectTransform="ArmR/Hand",
             objectsToBeThrown=["Throwables/Bottle", "Throwables/Tyre", "Throwables/Crate"],
             idleAnimations=IDLES, tauntAnimations=TAUNTS, throwAnimations=THROWS, victoryAnimations=VICTORIES),
        comp("CapsuleCollider", radius=0.3, height=1.8, center=[0, 0.9, 0])),
        children=person(SHIRTS[0], 1, hand) + [throwables()])
    p["characters/taunter"] = obj("Taunter", tag="public", components=comps(
        comp("Animator", controller="onlooker"),
        comp("CharacterAITaunters", idleAnimations=IDLES, tauntAnimations=TAUNTS, victoryAnimations=VICTORIES),
        comp("CapsuleCollider", radius=0.3, height=1.8, center=[0, 0.9, 0])),
        children=person(SHIRTS[1], 2))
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
        for k in range(4):
            x = -3.3 + 2.2 * k + (0.3 if row % 2 else -0.1)
            shirt = SHIRTS[(row * 4 + k * 3) % len(SHIRTS)]
            if row == 0:
                figure = comps(comp("Animator", controller="audience"),
                               comp("CharacterAudienceAI", animationsNames=["idle_sway", "idle_look", "cheer_clap"]))
            else:
                # audiencewin first: its animator is off before the member picks its cheer, so it
                # stands in the rest pose rather than in the first pose of that cheer.
                figure = comps(comp("Animator", controller="audience"), comp("audiencewin"),
                               comp("CharacterAudienceAI", animationsNames=CHEERS))
            members.append(obj("Fan%d" % (row * 4 + k + 1), position=(x, height, z), components=figure,
                               children=person(shirt, row * 4 + k)))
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
    if i >= 2 and i % 2 == 0:
        # Every other level from the third on has a stand. It faces the road from the side away from the parking bays beside the finish.
        bays = 1 if i % 2 == 0 else -1
        side = -bays
        level.place_on("Extras", "characters/audience_stand", "AudienceStand", level.finish_s - 3,
                       side * (ROAD_WIDTH / 2 + 8.5), yaw=-90 * side)
