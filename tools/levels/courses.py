"""Course shapes: how a level's centre line bends, how it climbs and falls, and where it crests a hump,
takes a jump or runs through a tunnel. Pure data, read by make_levels.py.

A shape's `turns` are multiples of the level's largest turn per 40 m segment (which grows with the
level number), cycled along the course after the straight run-up; 0 keeps a segment straight.
`hills` are the heights the course climbs or falls towards in turn, as shares of the level's summit
(8.5 m on level 1, 15.5 m on level 30); the grade steepens with the level number.
`features` name the pieces laid on straight stretches, in the order they are tried along the course,
each from a level number on (1-based) so early levels stay plain:

    hump     a low crest, 0.8 m up and down at 7.6 degrees
    jump     a kicker 1 m up at 9.5 degrees that ends in the air; the car lands on the road beyond
    tunnel   a 36 m shell over the road, walls on both sides

Bridges are not a feature of the shape: wherever the line runs 5 m or more above the ground for a
whole segment, later levels carry it on a bridge over a stream instead of an embankment.
"""

FEATURES = {
    # name: (first level, stretch of line it needs)
    "hump": (6, 16.0),
    "jump": (8, 36.0),
    "tunnel": (11, 40.0),
}

COURSES = {
    "meander": {"turns": [0.7, 0.7, 0, 0, -0.7, -0.7, 0, 0], "hills": [0.6, 0.2, 1.0, 0.3],
                "features": ["hump", "jump"]},
    "s_bends": {"turns": [1.0, 1.0, -1.0, -1.0, 0, 0, 0], "hills": [1.0, 0.4, 0.8, 0.0],
                "features": ["tunnel", "hump"]},
    "sweeper": {"turns": [0.6, 0.6, 0.6, 0, 0, -0.6, -0.6, -0.6, 0], "hills": [1.0, 0.6, 1.0, 0.1],
                "features": ["jump", "tunnel"]},
    "chicane": {"turns": [0, 1.0, -1.0, 0, 0, -1.0, 1.0, 0], "hills": [0.5, 0.0, 1.0, 0.2],
                "features": ["hump", "tunnel", "jump"]},
    "switchback": {"turns": [1.0, 1.0, 0, 0, -1.0, -1.0, -1.0, 0, 0, 1.0], "hills": [1.0, 0.7, 0.9, 0.2],
                   "features": ["jump", "hump", "tunnel"]},
}

# The shape of each level (by 0-based index).
COURSE_ORDER = [
    "meander", "meander", "meander", "s_bends", "sweeper", "chicane",
    "meander", "switchback", "s_bends", "sweeper", "chicane", "switchback",
    "meander", "s_bends", "sweeper", "chicane", "switchback", "meander",
    "s_bends", "sweeper", "chicane", "switchback", "meander", "s_bends",
    "sweeper", "chicane", "switchback", "meander", "s_bends", "sweeper",
]
