"""The looks a level can have: ground, road, sky, fog and sun, and the scenery kit that fills the land
beside the course. Pure data, read by make_levels.py.

A kit piece is a prefab written to content/prefabs/scenery/<name>.json from its `parts` (one mesh
each: shape, size, position, colour, material) and an optional static box `collider` (size, centre).
Pieces are scaled per instance with the object's scale, never with the mesh size, so every copy of a
piece shares its meshes and draws in one batch.

Kit rows:  (prefab, share of the land pieces, smallest scale, largest scale, nearest metres to the line)
Verge rows: (prefab, d metres from the line's centre): small things lining the road's edge.
`sea`: a colour for water from 45 m beyond the course's lowest x out to the horizon (it fails a car driven in).
"""

# -- scenery prefabs ---------------------------------------------------------------------------
# part: (name, shape, size, position, colour, material or None)

BARK = [0.42, 0.28, 0.16, 1]
LAMP = [1.0, 0.86, 0.55, 1]

SCENERY = {
    # meadow
    "oak": {"parts": [("Trunk", "cylinder", (0.5, 2.2, 0), (0, 1.1, 0), BARK, None),
                      ("Crown", "sphere", (3.2, 0, 0), (0, 3.3, 0), [0.3, 0.62, 0.22, 1], None),
                      ("Top", "sphere", (2.0, 0, 0), (0.4, 4.5, 0.2), [0.36, 0.7, 0.26, 1], None)],
            "collider": ((0.6, 3, 0.6), (0, 1.5, 0))},
    "bush": {"parts": [("Leaves", "sphere", (1.6, 0, 0), (0, 0.55, 0), [0.25, 0.55, 0.2, 1], None)]},
    "hay_bale": {"parts": [("Bale", "cylinder", (1.4, 1.2, 0), (0, 0.7, 0), [0.92, 0.8, 0.4, 1], None)],
                 "euler": (0, 0, 90), "collider": ((1.2, 1.4, 1.4), (0, 0.7, 0))},
    "fence": {"parts": [("Rail", "box", (3.8, 0.12, 0.1), (0, 0.75, 0), [0.95, 0.95, 0.92, 1], None),
                        ("Rail2", "box", (3.8, 0.12, 0.1), (0, 0.4, 0), [0.95, 0.95, 0.92, 1], None),
                        ("Post", "box", (0.15, 1.0, 0.15), (-1.8, 0.5, 0), [0.95, 0.95, 0.92, 1], None)]},
    # snow
    "pine": {"parts": [("Trunk", "cylinder", (0.4, 1.2, 0), (0, 0.6, 0), BARK, None),
                       ("Low", "cone", (3.0, 2.6, 0), (0, 2.0, 0), [0.16, 0.36, 0.26, 1], None),
                       ("High", "cone", (2.0, 2.2, 0), (0, 3.5, 0), [0.2, 0.42, 0.3, 1], None),
                       ("Snowcap", "cone", (1.0, 1.0, 0), (0, 4.6, 0), [0.96, 0.97, 1.0, 1], None)],
             "collider": ((0.6, 3, 0.6), (0, 1.5, 0))},
    "snowman": {"parts": [("Base", "sphere", (1.2, 0, 0), (0, 0.55, 0), [0.97, 0.98, 1.0, 1], None),
                          ("Head", "sphere", (0.8, 0, 0), (0, 1.4, 0), [0.97, 0.98, 1.0, 1], None),
                          ("Nose", "cone", (0.14, 0.4, 0), (0, 1.4, 0.45), [1.0, 0.5, 0.1, 1], None)]},
    "ice_block": {"parts": [("Ice", "box", (2.0, 1.4, 1.6), (0, 0.7, 0), [0.7, 0.85, 0.98, 1], None)],
                  "collider": ((2.0, 1.4, 1.6), (0, 0.7, 0))},
    "snow_pole": {"parts": [("Pole", "box", (0.12, 1.6, 0.12), (0, 0.8, 0), [0.9, 0.15, 0.1, 1], None),
                            ("Band", "box", (0.14, 0.3, 0.14), (0, 1.3, 0), [0.98, 0.98, 0.98, 1], None)]},
    # desert canyon
    "mesa": {"parts": [("Rock", "box", (9.0, 12.0, 7.0), (0, 6.0, 0), [0.76, 0.42, 0.26, 1], None),
                       ("Band", "box", (9.2, 1.2, 7.2), (0, 8.0, 0), [0.86, 0.58, 0.36, 1], None),
                       ("Cap", "box", (7.0, 1.5, 5.0), (0.5, 12.7, 0), [0.7, 0.38, 0.24, 1], None)],
             "collider": ((9.0, 12.0, 7.0), (0, 6.0, 0))},
    "cactus": {"parts": [("Stem", "capsule", (0.6, 3.2, 0), (0, 1.6, 0), [0.3, 0.55, 0.28, 1], None),
                         ("Arm", "capsule", (0.4, 1.4, 0), (0.55, 2.0, 0), [0.3, 0.55, 0.28, 1], None)],
               "collider": ((0.6, 3, 0.6), (0, 1.5, 0))},
    "boulder": {"parts": [("Rock", "rock", (2.2, 1.6, 2.2), (0, 0.5, 0), [0.8, 0.5, 0.32, 1], None)],
                "collider": ((2.2, 1.4, 2.2), (0, 0.6, 0))},
    "marker_post": {"parts": [("Post", "box", (0.18, 1.1, 0.18), (0, 0.55, 0), [0.98, 0.96, 0.9, 1], None),
                              ("Reflector", "box", (0.2, 0.16, 0.2), (0, 0.95, 0), [1.0, 0.45, 0.1, 1], "emissive")]},
    # autumn forest
    "maple": {"parts": [("Trunk", "cylinder", (0.45, 2.4, 0), (0, 1.2, 0), BARK, None),
                        ("Crown", "sphere", (3.4, 0, 0), (0, 3.5, 0), [0.92, 0.42, 0.12, 1], None),
                        ("Top", "sphere", (2.0, 0, 0), (-0.3, 4.7, 0.3), [0.95, 0.62, 0.15, 1], None)],
              "collider": ((0.6, 3, 0.6), (0, 1.5, 0))},
    "birch": {"parts": [("Trunk", "cylinder", (0.3, 4.0, 0), (0, 2.0, 0), [0.92, 0.9, 0.85, 1], None),
                        ("Crown", "cone", (2.2, 3.2, 0), (0, 3.6, 0), [0.95, 0.78, 0.2, 1], None)],
              "collider": ((0.5, 3, 0.5), (0, 1.5, 0))},
    "log_pile": {"parts": [("Log", "cylinder", (0.6, 3.0, 0), (0, 0.3, 0), BARK, None),
                           ("Log2", "cylinder", (0.6, 3.0, 0), (0, 0.3, 0.62), BARK, None),
                           ("Log3", "cylinder", (0.6, 3.0, 0), (0, 0.8, 0.31), BARK, None)],
                 "euler": (0, 0, 90)},
    "mushroom": {"parts": [("Stalk", "cylinder", (0.25, 0.5, 0), (0, 0.25, 0), [0.95, 0.92, 0.85, 1], None),
                           ("Cap", "cone", (0.8, 0.35, 0), (0, 0.66, 0), [0.85, 0.15, 0.1, 1], None)]},
    # city at dusk
    "tower": {"parts": [("Block", "box", (10.0, 26.0, 10.0), (0, 13.0, 0), [0.3, 0.32, 0.4, 1], None),
                        ("Windows", "box", (10.2, 0.8, 10.2), (0, 9.0, 0), LAMP, "emissive"),
                        ("Windows2", "box", (10.2, 0.8, 10.2), (0, 17.0, 0), LAMP, "emissive"),
                        ("Roof", "box", (6.0, 2.0, 6.0), (0, 27.0, 0), [0.22, 0.22, 0.28, 1], None)],
              "collider": ((10.0, 26.0, 10.0), (0, 13.0, 0))},
    "shop": {"parts": [("Block", "box", (9.0, 7.0, 8.0), (0, 3.5, 0), [0.55, 0.38, 0.36, 1], None),
                       ("Front", "box", (9.2, 1.6, 8.2), (0, 2.0, 0), [0.98, 0.7, 0.35, 1], "emissive"),
                       ("Awning", "wedge", (9.4, 0.6, 1.4), (0, 3.2, 4.4), [0.2, 0.55, 0.6, 1], None)],
             "collider": ((9.0, 7.0, 8.0), (0, 3.5, 0))},
    "street_lamp": {"parts": [("Pole", "cylinder", (0.18, 5.0, 0), (0, 2.5, 0), [0.2, 0.2, 0.22, 1], None),
                              ("Lamp", "sphere", (0.6, 0, 0), (0, 5.1, 0), LAMP, "emissive")]},
    "bench": {"parts": [("Seat", "box", (1.8, 0.12, 0.5), (0, 0.45, 0), [0.5, 0.32, 0.18, 1], None),
                        ("Back", "box", (1.8, 0.5, 0.1), (0, 0.75, -0.22), [0.5, 0.32, 0.18, 1], None)]},
    # industrial docks
    "container": {"parts": [("Box", "box", (2.5, 2.6, 6.1), (0, 1.3, 0), [0.75, 0.22, 0.15, 1], None),
                            ("Ribs", "box", (2.6, 0.2, 6.2), (0, 2.4, 0), [0.35, 0.35, 0.38, 1], None)],
                  "collider": ((2.5, 2.6, 6.1), (0, 1.3, 0))},
    "container_blue": {"parts": [("Box", "box", (2.5, 2.6, 6.1), (0, 1.3, 0), [0.16, 0.36, 0.7, 1], None),
                                 ("Top", "box", (2.5, 2.6, 6.1), (0.2, 3.9, 0.4), [0.95, 0.7, 0.15, 1], None)],
                       "collider": ((2.5, 5.2, 6.1), (0, 2.6, 0))},
    "crane": {"parts": [("Mast", "box", (1.4, 18.0, 1.4), (0, 9.0, 0), [0.95, 0.72, 0.12, 1], None),
                        ("Jib", "box", (1.0, 1.0, 20.0), (0, 18.0, 5.0), [0.95, 0.72, 0.12, 1], None),
                        ("Cab", "box", (2.2, 2.0, 2.2), (0, 16.5, 0), [0.3, 0.3, 0.32, 1], None)],
              "collider": ((1.6, 18.0, 1.6), (0, 9.0, 0))},
    "bollard": {"parts": [("Post", "cylinder", (0.45, 0.8, 0), (0, 0.4, 0), [0.95, 0.8, 0.1, 1], None)]},
    # beach
    "palm": {"parts": [("Trunk", "cylinder", (0.4, 5.0, 0), (0, 2.5, 0), [0.6, 0.45, 0.28, 1], None),
                       ("Fronds", "cone", (4.0, 1.0, 0), (0, 5.0, 0), [0.2, 0.62, 0.25, 1], None),
                       ("Nuts", "sphere", (0.7, 0, 0), (0, 4.9, 0), [0.45, 0.3, 0.15, 1], None)],
             "collider": ((0.6, 3, 0.6), (0, 1.5, 0))},
    "parasol": {"parts": [("Pole", "cylinder", (0.1, 2.2, 0), (0, 1.1, 0), [0.95, 0.95, 0.95, 1], None),
                          ("Shade", "cone", (2.6, 0.6, 0), (0, 2.3, 0), [0.95, 0.3, 0.35, 1], None)]},
    "beach_hut": {"parts": [("Hut", "box", (3.0, 2.6, 3.0), (0, 1.3, 0), [0.4, 0.75, 0.9, 1], None),
                            ("Roof", "wedge", (3.4, 1.0, 3.4), (0, 3.1, 0), [0.98, 0.98, 0.95, 1], None)],
                  "collider": ((3.0, 2.6, 3.0), (0, 1.3, 0))},
    "buoy": {"parts": [("Float", "sphere", (0.8, 0, 0), (0, 0.4, 0), [1.0, 0.45, 0.1, 1], None)]},
}

# -- themes ------------------------------------------------------------------------------------

THEMES = {
    "meadow": {
        "label": "Meadow", "ground": [0.38, 0.66, 0.3, 1], "road": [1.0, 1.0, 1.0, 1], "rock": [0.6, 0.58, 0.55, 1],
        "sky": {"top": [0.24, 0.5, 0.9], "horizon": [0.74, 0.86, 0.97], "below": [0.5, 0.62, 0.45]},
        "fog": {"colour": [0.74, 0.86, 0.97], "start": 90, "end": 420},
        "ambient": {"sky": [0.45, 0.52, 0.62], "ground": [0.3, 0.32, 0.2]},
        "sun": {"colour": [1.0, 0.96, 0.86], "intensity": 1.0, "euler": [50, 30, 0]},
        "kit": [("oak", 5, 0.8, 1.3, 16), ("bush", 3, 0.7, 1.4, 14), ("hay_bale", 1, 0.9, 1.1, 18)],
        "verge": [("fence", 7.2)], "density": 1.0,
    },
    "snow": {
        "label": "Snow", "ground": [0.93, 0.95, 0.98, 1], "road": [0.82, 0.86, 0.92, 1], "rock": [0.62, 0.66, 0.74, 1],
        "sky": {"top": [0.46, 0.58, 0.76], "horizon": [0.86, 0.9, 0.95], "below": [0.85, 0.88, 0.92]},
        "fog": {"colour": [0.86, 0.9, 0.95], "start": 50, "end": 260},
        "ambient": {"sky": [0.56, 0.62, 0.72], "ground": [0.5, 0.52, 0.56]},
        "sun": {"colour": [0.92, 0.95, 1.0], "intensity": 0.85, "euler": [30, -40, 0]},
        "kit": [("pine", 7, 0.8, 1.5, 15), ("snowman", 1, 0.9, 1.1, 14), ("ice_block", 2, 0.7, 1.3, 16)],
        "verge": [("snow_pole", 6.4)], "density": 1.1,
    },
    "canyon": {
        "label": "Desert canyon", "ground": [0.86, 0.64, 0.4, 1], "road": [1.05, 0.95, 0.85, 1], "rock": [0.78, 0.48, 0.3, 1],
        "sky": {"top": [0.2, 0.45, 0.85], "horizon": [0.95, 0.85, 0.66], "below": [0.8, 0.62, 0.42]},
        "fog": {"colour": [0.95, 0.85, 0.66], "start": 120, "end": 480},
        "ambient": {"sky": [0.55, 0.5, 0.45], "ground": [0.42, 0.3, 0.2]},
        "sun": {"colour": [1.0, 0.9, 0.72], "intensity": 1.15, "euler": [62, 110, 0]},
        "kit": [("mesa", 2, 0.8, 1.6, 24), ("cactus", 4, 0.8, 1.3, 14), ("boulder", 3, 0.8, 1.8, 14)],
        "verge": [("marker_post", 6.4)], "density": 0.7,
    },
    "autumn": {
        "label": "Autumn forest", "ground": [0.5, 0.42, 0.22, 1], "road": [0.95, 0.92, 0.9, 1], "rock": [0.5, 0.46, 0.42, 1],
        "sky": {"top": [0.4, 0.52, 0.72], "horizon": [0.92, 0.8, 0.62], "below": [0.5, 0.4, 0.25]},
        "fog": {"colour": [0.9, 0.78, 0.6], "start": 60, "end": 300},
        "ambient": {"sky": [0.5, 0.46, 0.42], "ground": [0.35, 0.25, 0.14]},
        "sun": {"colour": [1.0, 0.8, 0.55], "intensity": 0.95, "euler": [28, 70, 0]},
        "kit": [("maple", 5, 0.8, 1.4, 15), ("birch", 4, 0.8, 1.3, 15), ("log_pile", 1, 0.9, 1.1, 14),
                ("mushroom", 2, 1.0, 2.2, 13)],
        "verge": [], "density": 1.3,
    },
    "city": {
        "label": "City at dusk", "ground": [0.32, 0.32, 0.36, 1], "road": [0.85, 0.85, 0.95, 1], "rock": [0.45, 0.45, 0.5, 1],
        "sky": {"top": [0.12, 0.12, 0.32], "horizon": [0.95, 0.5, 0.38], "below": [0.25, 0.2, 0.28]},
        "fog": {"colour": [0.55, 0.36, 0.4], "start": 70, "end": 340},
        "ambient": {"sky": [0.36, 0.34, 0.5], "ground": [0.25, 0.2, 0.22]},
        "sun": {"colour": [1.0, 0.58, 0.38], "intensity": 0.75, "euler": [12, -60, 0]},
        "kit": [("tower", 3, 0.7, 1.5, 26), ("shop", 3, 0.9, 1.1, 22), ("bench", 1, 1.0, 1.0, 13)],
        "verge": [("street_lamp", 6.6)], "density": 0.45,
    },
    "docks": {
        "label": "Industrial docks", "ground": [0.5, 0.5, 0.48, 1], "road": [0.9, 0.9, 0.88, 1], "rock": [0.42, 0.4, 0.38, 1],
        "sky": {"top": [0.38, 0.45, 0.55], "horizon": [0.72, 0.75, 0.78], "below": [0.42, 0.45, 0.48]},
        "fog": {"colour": [0.68, 0.72, 0.76], "start": 60, "end": 320},
        "ambient": {"sky": [0.45, 0.48, 0.55], "ground": [0.3, 0.3, 0.3]},
        "sun": {"colour": [0.95, 0.93, 0.88], "intensity": 0.9, "euler": [42, -130, 0]},
        "kit": [("container", 4, 1.0, 1.0, 16), ("container_blue", 3, 1.0, 1.0, 17), ("crane", 1, 0.9, 1.2, 30)],
        "verge": [("bollard", 6.2)], "density": 0.55,
    },
    "beach": {
        "label": "Beach", "ground": [0.96, 0.84, 0.58, 1], "sea": [0.1, 0.45, 0.7, 1], "road": [1.0, 1.0, 1.0, 1], "rock": [0.78, 0.72, 0.6, 1],
        "sky": {"top": [0.1, 0.5, 0.92], "horizon": [0.7, 0.9, 0.98], "below": [0.3, 0.6, 0.75]},
        "fog": {"colour": [0.7, 0.9, 0.98], "start": 110, "end": 460},
        "ambient": {"sky": [0.5, 0.6, 0.7], "ground": [0.45, 0.4, 0.3]},
        "sun": {"colour": [1.0, 0.97, 0.88], "intensity": 1.0, "euler": [58, 10, 0]},
        "kit": [("palm", 5, 0.8, 1.3, 15), ("parasol", 2, 0.9, 1.2, 13), ("beach_hut", 1, 1.0, 1.0, 18)],
        "verge": [("buoy", 6.4)], "density": 0.9,
    },
}

# Which theme each level (by 0-based index) wears: a round of all seven, each round in a new order,
# so no two neighbouring levels look alike, also across the end of a round.
THEME_ORDER = [
    "meadow", "canyon", "city", "snow", "autumn", "docks", "beach",
    "snow", "meadow", "docks", "canyon", "beach", "city", "autumn",
    "canyon", "snow", "beach", "meadow", "city", "docks", "autumn",
    "city", "beach", "snow", "docks", "meadow", "autumn", "canyon",
    "docks", "snow",
]

# What the ground off the road is made of (the Surface of the level's ground), and what rises beyond
# the land at the edge of view: "hills" (rounded, in the ground's colour, darker), "cliffs" (rock faces
# in the theme's rock colour) or "buildings" (dark blocks on the skyline).
OFFROAD = {"meadow": "grass", "snow": "snow", "canyon": "sand", "autumn": "dirt", "city": "gravel",
           "docks": "gravel", "beach": "sand"}
SKYLINE = {"meadow": "hills", "snow": "hills", "canyon": "cliffs", "autumn": "hills", "city": "buildings",
           "docks": "buildings", "beach": "hills"}
