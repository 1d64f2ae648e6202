"""Course shapes: how a level's centre line bends and where it climbs over a bridge, crests a hump or
runs through a tunnel. Pure data, read by make_levels.py.

A shape's `turns` are multiples of the level's largest turn per 40 m segment (which grows with the
level number), cycled along the course after the straight run-up; 0 keeps a segment straight.
`features` name the pieces laid on straight stretches, in the order they are tried along the course,
each from a level number on (1-based) so early levels stay plain:

    hump     a low crest, 0.8 m up and down at 7.6 degrees
    bridge   a deck 1.6 m up over a stream across the course, railings on both sides
    tunnel   a 40 m shell over the road, walls on both sides

The line itself stays at ground level (y = 0): humps and bridges are pieces on stretches reserved for
them, so nothing else lands on a ramp.
"""

FEATURES = {
    # name: (first level, stretch of line it needs)
    "hump": (6, 16.0),
    "bridge": (9, 40.0),
    "tunnel": (11, 40.0),
}

COURSES = {
    "meander": {"turns": [0.7, 0.7, 0, 0, -0.7, -0.7, 0, 0], "features": ["hump", "bridge"]},
    "s_bends": {"turns": [1.0, 1.0, -1.0, -1.0, 0, 0, 0], "features": ["tunnel", "hump"]},
    "sweeper": {"turns": [0.6, 0.6, 0.6, 0, 0, -0.6, -0.6, -0.6, 0], "features": ["bridge", "tunnel"]},
    "chicane": {"turns": [0, 1.0, -1.0, 0, 0, -1.0, 1.0, 0], "features": ["hump", "tunnel", "bridge"]},
    "switchback": {"turns": [1.0, 1.0, 0, 0, -1.0, -1.0, -1.0, 0, 0, 1.0], "features": ["bridge", "hump", "tunnel"]},
}

# The shape of each level (by 0-based index).
COURSE_ORDER = [
    "meander", "meander", "meander", "s_bends", "sweeper", "chicane",
    "meander", "switchback", "s_bends", "sweeper", "chicane", "switchback",
    "meander", "s_bends", "sweeper", "chicane", "switchback", "meander",
    "s_bends", "sweeper", "chicane", "switchback", "meander", "s_bends",
    "sweeper", "chicane", "switchback", "meander", "s_bends", "sweeper",
]
