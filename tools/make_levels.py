#!/usr/bin/env python3
"""Writes data/levels.json: the game's environments and its 100 levels.

Run it again after changing the rules below; the output is committed, so the
game itself never needs Python. The random source is seeded, so the same
rules always give the same levels.

Difficulty rises with the level index: targets stand farther away and are
fewer spare shots are given; both weapon families appear throughout. From
level 15 on people walk and stand on yards of their own, out of the props'
lines of fire and too far off to ever shoot the player: patrolling targets,
guards, and in a few late levels hunters fighting guards. Their points count
towards the level's target score, and their hits towards its tries.
"""
import json
import math
import os
import random

rng = random.Random(20261222)

# Each environment's look. The optional keys beyond the sky, fog, ground and
# sun: "clouds" (cover 0..1 and colour), "groundAlt" and "groundVariation"
# (a second ground colour mixed in by large patches), "water" (a sea at a
# level beyond the quay and basins of it beside the range, metres: each basin
# [x0, z0, x1, z1] with its edges on the ground's 7.5 m grid, so the quay
# walls stand straight on them), "style" (what the range is built of: the
# dressing's, the backdrops', the posts' and the steel plates' colours) and
# "dusk" (the sky, fog, ambient and sun a level set at dusk is drawn with).
# The harbour's basins: the range runs out on a broad quay between them, the
# sea beyond; far quays with sheds and cranes stand past |x| = 157.5.
HARBOUR_BASINS = [
    [-157.5, -52.5, -37.5, 37.5], [-157.5, 30.0, -67.5, 90.0], [-157.5, 82.5, -90.0, 127.5], [-157.5, 120.0, -45.0, 210.0],
    [37.5, -52.5, 157.5, 15.0], [52.5, 7.5, 157.5, 75.0], [82.5, 67.5, 157.5, 112.5], [52.5, 105.0, 157.5, 210.0],
]
# What must keep off the water's edge, metres: a target, a yard or a track.
WATER_CLEARANCE = 4.0

ENVIRONMENTS = [
    {
        "name": "Desert",
        "skyTop": "#3f7fd0", "skyHorizon": "#f2d3a0",
        "fog": {"color": "#e9cf9f", "start": 90.0, "end": 420.0},
        "ground": "#caa46b", "ambient": "#7d6a55",
        "sun": {"direction": [-0.4, -0.8, 0.45], "color": "#fff0d0", "intensity": 1.1},
        "hills": {"height": 14.0, "scale": 0.018, "seed": 3},
        "decor": "cactus",
        "clouds": {"cover": 0.15, "color": "#fff6ea"},
        "groundAlt": "#b98a55", "groundVariation": 0.55,
        "style": {"wood": "#9a6a3c", "earth": "#b48a58", "stone": "#a86f48", "foliage": "#5c7a3a",
                  "board": "#f3e6cc", "frame": "#5a3a22",
                  "post": "#5c4028", "plate": "#c8402c"},
        "dusk": {"skyTop": "#33407a", "skyHorizon": "#f59a5a", "fog": "#c98e6e", "ambient": "#8a7466",
                 "sun": {"direction": [-0.75, -0.22, 0.6], "color": "#ffb880", "intensity": 0.9}},
    },
    {
        "name": "Forest",
        "skyTop": "#4d86c9", "skyHorizon": "#c9e2e8",
        "fog": {"color": "#a9c3b9", "start": 60.0, "end": 300.0},
        "ground": "#4f7a38", "ambient": "#4d5e48",
        "sun": {"direction": [0.3, -0.85, 0.4], "color": "#fdf6e3", "intensity": 1.0},
        "hills": {"height": 18.0, "scale": 0.022, "seed": 7},
        "decor": "tree",
        "clouds": {"cover": 0.45, "color": "#f4f6f8"},
        "groundAlt": "#6b7d3a", "groundVariation": 0.6,
        "style": {"wood": "#7a5230", "earth": "#6a5236", "stone": "#7c7a72", "foliage": "#2f5a2c",
                  "board": "#efe6d2", "frame": "#3d2a18",
                  "post": "#3d2a18", "plate": "#e8642a"},
        "dusk": {"skyTop": "#2e3d6e", "skyHorizon": "#e8925e", "fog": "#8a7f78", "ambient": "#6a6070",
                 "sun": {"direction": [0.7, -0.25, 0.6], "color": "#ffb27a", "intensity": 0.85}},
    },
    {
        "name": "Snow",
        "skyTop": "#7ea6cf", "skyHorizon": "#e8eef5",
        "fog": {"color": "#dfe7ef", "start": 50.0, "end": 260.0},
        "ground": "#e4eaf0", "ambient": "#8a94a3",
        "sun": {"direction": [-0.2, -0.6, 0.75], "color": "#f4f8ff", "intensity": 0.95},
        "hills": {"height": 22.0, "scale": 0.02, "seed": 11},
        "decor": "pine",
        "clouds": {"cover": 0.6, "color": "#eef2f7"},
        "groundAlt": "#c9d5e2", "groundVariation": 0.5,
        # Dark wood, a yellow board and orange plates: they read on snow, and
        # every colour of glass reads on the board.
        "style": {"wood": "#5e3c22", "earth": "#dfe6ee", "stone": "#6f7480", "foliage": "#1f3d2a",
                  "board": "#e8b84a", "frame": "#3a2414",
                  "post": "#2c3038", "plate": "#e0572c"},
        "dusk": {"skyTop": "#3a4a7e", "skyHorizon": "#e9a07a", "fog": "#b9a9b4", "ambient": "#8a8aa0",
                 "sun": {"direction": [-0.7, -0.2, 0.65], "color": "#ffc49a", "intensity": 0.85}},
    },
    {
        "name": "Dusk Harbour",
        "skyTop": "#4a78b8", "skyHorizon": "#d9e4ea",
        "fog": {"color": "#aebdc6", "start": 70.0, "end": 330.0},
        # Quay stone: a plain grey (a blue bottle still stands out from it),
        # with darker wet slabs in patches.
        "ground": "#7b7874", "ambient": "#56606a",
        "sun": {"direction": [0.4, -0.7, 0.55], "color": "#fff2dc", "intensity": 1.0},
        "hills": {"height": 8.0, "scale": 0.015, "seed": 5},
        "decor": "crate-stack",
        "clouds": {"cover": 0.25, "color": "#cfc8e2"},
        "groundAlt": "#5e5b58", "groundVariation": 0.55,
        # Deep green water beyond the quay and in two basins along the
        # range, brimming near the quay's top so it shows from the shooting
        # position; its surface takes the sky. The basins step out round
        # every level's targets and people (the level maker checks it); green
        # enough that a blue bottle stands out from it.
        "water": {"level": -0.45, "color": "#1c4a3a", "quay": 202.5, "basins": HARBOUR_BASINS},
        # Weathered timber for the crates and tables, grey stone and slate
        # for the banks and posts: nothing of it reads as earth.
        "style": {"wood": "#7a5a3c", "earth": "#5d636b", "stone": "#868a90", "foliage": "#3d5a36",
                  "board": "#f2ead8", "frame": "#2e2218",
                  "post": "#34434e", "plate": "#f2d23a"},
        # The harbour is played at dusk: a blue-violet sky falling to a warm
        # band on the horizon, a cool violet haze over the water rather than
        # a brown one, blue shade and a low warm sun on the quay, enough light
        # that the targets read against it.
        "dusk": {"skyTop": "#1e2878", "skyHorizon": "#f2a35e", "fog": "#7d7d9e", "ambient": "#76829e",
                 "sun": {"direction": [0.7, -0.3, 0.65], "color": "#ffc796", "intensity": 1.0}},
    },
    {
        "name": "Farm",
        "skyTop": "#5a92d6", "skyHorizon": "#dbe8f0",
        "fog": {"color": "#c4d2cf", "start": 80.0, "end": 380.0},
        "ground": "#7a9a45", "ambient": "#5d6450",
        "sun": {"direction": [-0.35, -0.8, 0.5], "color": "#fff4dc", "intensity": 1.05},
        "hills": {"height": 10.0, "scale": 0.012, "seed": 13},
        "decor": "farm",
        "clouds": {"cover": 0.4, "color": "#ffffff"},
        "groundAlt": "#a39a55", "groundVariation": 0.65,
        "style": {"wood": "#8a5a34", "earth": "#7a6040", "stone": "#8a8478", "foliage": "#3f6a2e",
                  "board": "#f4ecd8", "frame": "#3b2c22",
                  "post": "#4a4a4e", "plate": "#d8452e"},
        "dusk": {"skyTop": "#34457e", "skyHorizon": "#f4a262", "fog": "#a88a78", "ambient": "#7a6e70",
                 "sun": {"direction": [-0.75, -0.25, 0.6], "color": "#ffbc84", "intensity": 0.95}},
    },
]
FARM = 4
# The farm takes one block of five levels from each of the other four, so
# every environment keeps its index and level 100 stays at the harbour.
FARM_BLOCKS = (4, 9, 14, 15)

BOTTLE_COLOURS = ["#2e8b57", "#7a4b1e", "#3a6ea5", "#b8c7c9", "#8f2d2d"]

# ---------------------------------------------------------------- reading on screen

# Every target must read at 1280x720: at least 5 px tall at rest and 24 px
# through the raised scope of the level's free gun. A target too far for that
# at its standard size is built larger (its "scale"), so it looks on screen as
# a standard one does nearer in. The views are the game's: the rest field of
# view and each free gun's zoom, vertical degrees.
SCREEN_HEIGHT = 720.0
REST_FOV = 60.0
FREE_GUN_ZOOM = {"Sniper": 12.0, "Shotgun": 26.0}
REST_PIXELS = 5.0
SCOPED_PIXELS = 24.0
READ_MARGIN = 1.12
TARGET_HEIGHT = {"bottle": 0.32, "plate": 0.7, "crate": 0.8}


def read_scale(kind, dist, weapon):
    """The size over the standard one a target `dist` metres off needs to read, 1 when it reads as it is."""
    def tall(fov, pixels):
        return READ_MARGIN * pixels * 2.0 * dist * math.tan(math.radians(fov) / 2.0) / SCREEN_HEIGHT
    need = max(tall(REST_FOV, REST_PIXELS), tall(FREE_GUN_ZOOM[weapon], SCOPED_PIXELS)) / TARGET_HEIGHT[kind]
    return 1.0 if need <= 1.0 else math.ceil(need * 20.0) / 20.0


def set_read_scales(props, shooter, weapon):
    """Adds "scale" to every target of `props` that needs one, carried targets by their carrier's farthest reach."""
    for p in props:
        if p["kind"] in ("windmill",) or p["kind"].startswith("npc_"):
            continue
        ends = [p["position"]] + ([p["end"]] if "end" in p else [])
        dist = max(math.hypot(e[0] - shooter[0], e[2] - shooter[1]) for e in ends) + 1.0
        for t in p.get("targets", [p]):
            scale = read_scale(t["kind"], dist, weapon)
            if scale > 1.0:
                t["scale"] = scale


def round5(x):
    return int(5 * round(x / 5.0))


# ---------------------------------------------------------------- people

# NPCs shoot no farther than this (metres); the shooting position keeps more
# than this and a metre to spare from every yard, and a fight's yard more than
# FIGHT_CLEARANCE, so no NPC ever comes within reach of the player.
NPC_SHOOT_RANGE = 15.0
YARD_CLEARANCE = NPC_SHOOT_RANGE + 1.0
FIGHT_CLEARANCE = 30.0
# Yards of two groups lie farther apart than twice the shooting range, so one
# group never joins another's fight.
GROUP_GAP = 30.0
# How far off the middle of the starting view a yard may reach, degrees: within
# the picture at the start where there is room, else a little beyond its edge
# (the player turns to see them) in a crowded field of fire.
VIEW_HALF = 40.0
VIEW_HALF_CROWDED = 55.0
# The walkable field, clear of the decor beside it (metres, world x and z).
FIELD_X = 60.0
FIELD_Z = 185.0
# Props' half-widths as seen from the shooter, metres.
PROP_RADIUS = {"bottle": 0.6, "crate": 0.6, "plate": 0.4, "shelf": 1.4, "board": 1.0, "windmill": 1.6}

# From level 15 on, every other level has a patrol; from level 22 on every
# third one has guards; a few late sniper levels have a fight.
FIGHT_LEVELS = (74, 80, 86, 89, 95, 98)


def rect_point_distance(rect, x, z):
    cx, cz, w, d = rect
    dx = max(0.0, abs(x - cx) - w / 2.0)
    dz = max(0.0, abs(z - cz) - d / 2.0)
    return math.hypot(dx, dz)


def rect_gap(a, b):
    dx = max(0.0, abs(a[0] - b[0]) - (a[2] + b[2]) / 2.0)
    dz = max(0.0, abs(a[1] - b[1]) - (a[3] + b[3]) / 2.0)
    return math.hypot(dx, dz)


def bearing(shooter, x, z, around):
    """Degrees from +Z as seen from the shooter, within 180 of `around`."""
    a = math.degrees(math.atan2(x - shooter[0], z - shooter[1]))
    while a - around > 180.0:
        a -= 360.0
    while a - around < -180.0:
        a += 360.0
    return a


def span(shooter, rect, around, spare=0.0):
    """The bearings a rectangle covers from the shooter, widened by `spare` metres each way."""
    cx, cz, w, d = rect
    hw, hd = w / 2.0 + spare, d / 2.0 + spare
    angles = [bearing(shooter, cx + sx * hw, cz + sz * hd, around) for sx in (-1, 1) for sz in (-1, 1)]
    return min(angles), max(angles)


def prop_spans(shooter, props, windmill, around):
    """What each prop hides from the shooter: (nearest distance, bearing span, footprint rectangle)."""
    out = []
    for p in props + ([windmill] if windmill else []):
        if p["kind"] == "cart":
            (ax, _, az), (bx, _, bz) = p["position"], p["end"]
            rect = ((ax + bx) / 2.0, (az + bz) / 2.0, abs(ax - bx) + 2.2, abs(az - bz) + 2.2)
        else:
            r = PROP_RADIUS.get(p["kind"], 1.0)
            rect = (p["position"][0], p["position"][2], 2.0 * r, 2.0 * r)
        lo, hi = span(shooter, rect, around, 0.3)
        out.append((rect_point_distance(rect, *shooter), lo, hi, rect))
    return out


def view_bearing(shooter, props):
    """Degrees from +Z to the middle of the props (a cart counts at the middle of its track), as seen from the shooter."""
    def middle(p):
        if p["kind"] == "cart":
            return ((p["position"][0] + p["end"][0]) / 2.0, (p["position"][2] + p["end"][2]) / 2.0)
        return (p["position"][0], p["position"][2])
    cx = sum(middle(p)[0] for p in props) / len(props)
    cz = sum(middle(p)[1] for p in props) / len(props)
    return math.degrees(math.atan2(cx - shooter[0], cz - shooter[1]))


def npc_score_hits(group):
    """The points a level can count on from a group: each NPC's sure hits (as the game's solver counts them)."""
    hits = group.get("hits", 1)
    if group["kind"] == "npc_patrol":
        return [group["points"]] * (group.get("count", 1) * hits)
    if group["kind"] == "npc_guards":
        return [group["points"]] * (len(group["posts"]) * hits)
    # A fight: NPC shots may wound a fighter down to its last hit.
    return [group["points"]] * len(group["guards"]) + [group["hunterPoints"]] * len(group["hunters"])


def npc_groups(index, shotgun, near, far, shooter, props, windmill):
    kinds = []
    if index in FIGHT_LEVELS:
        kinds.append("npc_fight")
    if index >= 14 and index % 2 == 0:
        kinds.append("npc_patrol")
    if index >= 21 and index % 3 == 0 and index not in FIGHT_LEVELS:
        kinds.append("npc_guards")
    if not kinds:
        return []
    src = random.Random(index * 104729 + 31)
    d = index / 99.0

    view = view_bearing(shooter, props)
    hidden = prop_spans(shooter, props, windmill, view)
    yards = []  # (rect, bearing span) of the groups placed so far
    groups = []

    def fits(rect, watched, clearance, half):
        """Whether a yard at `rect` keeps every rule; `watched` is the part the NPCs can be in."""
        x, z, w, dd = rect
        if abs(x) + w / 2.0 > FIELD_X or z + dd / 2.0 > FIELD_Z or z - dd / 2.0 < -15.0:
            return None
        if rect_point_distance(rect, *shooter) <= clearance + 1.0:
            return None
        lo, hi = span(shooter, watched, view, 0.5)
        if lo < view - half or hi > view + half:
            return None
        for dist, plo, phi, prect in hidden:
            if rect_gap(rect, prect) < 3.0:
                return None
            if not (hi + 1.0 < plo or lo - 1.0 > phi):
                return None
        for other, (olo, ohi) in yards:
            if rect_gap(rect, other) <= GROUP_GAP + 1.0:
                return None
            if not (hi + 1.0 < olo or lo - 1.0 > ohi):
                return None
        return lo, hi

    def place(make, dmin, dmax, clearance):
        for attempt in range(6000):
            half = min(VIEW_HALF_CROWDED, VIEW_HALF + 5.0 * (attempt // 1000))
            a = math.radians(view + src.uniform(-half, half))
            dist = src.uniform(dmin, dmax)
            x = shooter[0] + math.sin(a) * dist
            z = shooter[1] + math.cos(a) * dist
            group, rect, watched = make(round(x, 2), round(z, 2), dist)
            s = fits(rect, watched, clearance, half)
            if s:
                yards.append((rect, s))
                group["yard"] = {"centre": [rect[0], 0.0, rect[1]], "size": [round(rect[2], 2), round(rect[3], 2)]}
                groups.append(group)
                return
        raise SystemExit("level %d: no room left for an %s" % (index + 1, make.__name__))

    def npc_fight(x, z, dist):
        # Guards on the near side, hunters 10 m beyond them: within each other's
        # shooting range, both sides in the open.
        n = 1 if d < 0.85 else 2
        guards = [{"position": [round(x - 1.5 * (n - 1) + 3.0 * k, 2), 0.0, round(z - 5.0, 2)], "yaw": 0.0}
                  for k in range(n)]
        hunters = [{"position": [round(x + 1.5 * (n - 1) - 3.0 * k, 2), 0.0, round(z + 5.0, 2)], "yaw": 180.0}
                   for k in range(n)]
        w = 3.0 * (n - 1) + 8.0
        rect = (x, z, w, 16.0)
        return ({"kind": "npc_fight", "guards": guards, "hunters": hunters,
                 "points": round5(25 + 20 * dist / 140.0), "hunterPoints": round5(40 + 20 * dist / 140.0),
                 "hits": 2}, rect, rect)

    def npc_patrol(x, z, dist):
        # A route across the line of fire; the yard holds it with a little to spare.
        length = round(src.uniform(5.0, 7.0) if shotgun else src.uniform(6.0, 10.0), 1)
        count = 2 if index >= 40 and not shotgun else 1
        route = [[round(x - length / 2.0, 2), 0.0, z], [round(x + length / 2.0, 2), 0.0, z]]
        rect = (x, z, length + 3.0, 3.0)
        watched = (x, z, length + 1.0, 1.0)
        return ({"kind": "npc_patrol", "route": route, "count": count,
                 "points": round5(30 + 25 * dist / 140.0 + (5 if shotgun else 0)), "hits": 1}, rect, watched)

    def npc_guards(x, z, dist):
        # Guards looking out away from the shooter; shot at, they turn and run
        # towards the near edge of their yard.
        n = 2 if index < 60 else 3
        posts = []
        for k in range(n):
            px = x - 1.75 * (n - 1) + 3.5 * k
            posts.append({"position": [round(px, 2), 0.0, z],
                          "yaw": round(bearing(shooter, px, z, 0.0) + src.uniform(-50.0, 50.0), 1)})
        w = 3.5 * (n - 1) + 3.0
        # Deeper on the shooter's side, where they run to.
        rect = (x, round(z - 1.75, 2), w, 6.0)
        return ({"kind": "npc_guards", "posts": posts, "points": round5(20 + 25 * dist / 140.0 + (5 if shotgun else 0)),
                 "hits": 1 if index < 50 else 2}, rect, rect)

    for kind in kinds:
        if kind == "npc_fight":
            place(npc_fight, 48.0, 75.0, FIGHT_CLEARANCE)
        elif kind == "npc_patrol":
            if shotgun:
                place(npc_patrol, 21.0, 27.0, YARD_CLEARANCE)
            else:
                place(npc_patrol, max(24.0, near), min(110.0, far + 15.0), YARD_CLEARANCE)
        else:
            if shotgun:
                place(npc_guards, 24.0, 34.0, YARD_CLEARANCE)
            else:
                place(npc_guards, max(27.0, near), min(100.0, far + 10.0), YARD_CLEARANCE)
    return groups


# ---------------------------------------------------------------- time of day and weather

def time_and_weather(index, env):
    """The level's "timeOfDay" and "weather", from its own random source so the rest stays as it was."""
    src = random.Random(index * 6151 + 7)
    out = {}
    dusk = env == 3 or index == 99 or (env != 3 and index % 10 == 9 and index >= 29)
    if dusk:
        out["timeOfDay"] = "dusk"
    kind = None
    if env == 2 and index % 3 != 0:
        kind = "snow"
    elif env == 0 and index % 4 == 1:
        kind = "dust"
    elif env in (1, 3) and index % 4 == 2:
        kind = "rain"
    if kind:
        # Light at first, thicker later on; never thick enough to hide a target.
        out["weather"] = {"kind": kind, "density": round(0.3 + 0.35 * index / 99.0 + src.uniform(0.0, 0.1), 2)}
    return out


# ---------------------------------------------------------------- set dressing

# What each piece of dressing takes up, metres: width (local x), height, depth
# (local z), a box standing on the piece's origin, turned by its yaw. The
# game's meshes of these kinds lie within their box (a test checks it), so a
# ray that misses the box misses the piece.
DRESSING_BOX = {
    "bench": (1.8, 0.95, 0.8),
    "sandbags": (2.2, 0.5, 0.6),
    "berm": (4.0, 1.4, 2.0),
    "fence": (3.0, 1.2, 0.2),
    "rock": (1.8, 1.1, 1.6),
    "cactus": (1.4, 3.2, 0.7),
    "pine": (3.2, 7.0, 3.2),
    "tree": (4.2, 6.5, 4.2),
    "log": (3.0, 0.6, 0.7),
    "table": (1.6, 0.85, 0.8),
    "crates": (2.0, 1.7, 1.2),
    "bollard": (0.5, 0.8, 0.5),
    "lamp": (0.8, 5.4, 0.8),
    "hay": (1.6, 1.1, 1.2),
    "tractor": (2.0, 2.4, 3.4),
}
# The kinds a place's range is dressed with: beside the line of fire, behind
# the targets (backstops) and far out on the flanks.
DRESSING_KINDS = {
    0: {"flank": ["rock", "cactus", "rock", "fence"], "backstop": ["berm", "sandbags"], "near": ["table", "rock"]},
    1: {"flank": ["pine", "tree", "log", "fence"], "backstop": ["berm", "log"], "near": ["table", "log"]},
    2: {"flank": ["pine", "pine", "berm", "fence"], "backstop": ["berm", "sandbags"], "near": ["table", "log"]},
    3: {"flank": ["crates", "bollard", "lamp", "crates"], "backstop": ["crates", "sandbags"], "near": ["table", "bollard"]},
    4: {"flank": ["fence", "hay", "tree", "tractor"], "backstop": ["hay", "berm"], "near": ["table", "hay"]},
}
# At most this many of a kind along a level's flanks: one tractor parked by
# the field reads as a farm, a row of them as a dealer's yard.
FLANK_LIMITS = {"tractor": 1}
EYE_HEIGHT = 1.6


def target_boxes(props):
    """Boxes (centre, half size) around every target as it can first be seen, carried ones wherever their carrier takes them."""
    out = []

    def box(x, y, z, hw, hh):
        out.append(((x, y + hh, z), (hw, hh, hw)))

    for p in props:
        k = p["kind"]
        x, _, z = p["position"] if "position" in p else (0.0, 0.0, 0.0)
        s = p.get("scale", 1.0)
        if k == "bottle":
            box(x, 1.0, z, 0.08 * s, 0.16 * s)
        elif k == "crate":
            box(x, 0.0, z, 0.45 * s, 0.45 * s)
        elif k == "plate":
            box(x, 1.1, z, 0.4 * s, 0.4 * s)
        elif k in ("shelf", "board", "cart"):
            # Wherever a carrier turns or rolls, its targets stay within this.
            ends = [p["position"]] + ([p["end"]] if "end" in p else [])
            tall = max(t["offset"][1] + 0.32 * t.get("scale", 1.0) for t in p["targets"])
            reach = max(math.hypot(t["offset"][0], t["offset"][2]) + 0.1 * t.get("scale", 1.0) for t in p["targets"])
            for e in ends + ([[(ends[0][0] + ends[1][0]) / 2.0, 0.0, (ends[0][2] + ends[1][2]) / 2.0]] if len(ends) == 2 else []):
                out.append(((e[0], tall / 2.0 + 0.3, e[2]), (reach, tall / 2.0 + 0.3, reach)))
        elif k == "npc_patrol":
            for q in p["route"]:
                box(q[0], 0.0, q[2], 0.45, 0.95)
            a, b = p["route"][0], p["route"][-1]
            box((a[0] + b[0]) / 2.0, 0.0, (a[2] + b[2]) / 2.0, 0.45, 0.95)
        elif k == "npc_guards":
            for q in p["posts"]:
                box(q["position"][0], 0.0, q["position"][2], 0.45, 0.95)
        elif k == "npc_fight":
            for q in p["guards"] + p["hunters"]:
                box(q["position"][0], 0.0, q["position"][2], 0.45, 0.95)
    return out


def sample_points(b):
    (cx, cy, cz), (hx, hy, hz) = b
    pts = [(cx, cy, cz)]
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                pts.append((cx + sx * hx, cy + sy * hy, cz + sz * hz))
    return pts


def ray_hits_piece(eye, point, piece, margin=0.15):
    """Whether the segment from `eye` to `point` passes through the piece's box (widened by `margin`)."""
    w, h, d = DRESSING_BOX[piece["kind"]]
    s = piece.get("scale", 1.0)
    px, _, pz = piece["position"]
    yaw = math.radians(piece.get("yaw", 0.0))
    c, sn = math.cos(yaw), math.sin(yaw)

    def local(q):
        # Into the piece's frame: the yaw turns +Z towards +X about +Y.
        dx, dz = q[0] - px, q[2] - pz
        return (c * dx - sn * dz, q[1], sn * dx + c * dz)

    a, b = local(eye), local(point)
    lo = (-w * s / 2.0 - margin, -margin, -d * s / 2.0 - margin)
    hi = (w * s / 2.0 + margin, h * s + margin, d * s / 2.0 + margin)
    t0, t1 = 0.0, 1.0
    for i in range(3):
        delta = b[i] - a[i]
        if abs(delta) < 1e-9:
            if a[i] < lo[i] or a[i] > hi[i]:
                return False
            continue
        ta, tb = (lo[i] - a[i]) / delta, (hi[i] - a[i]) / delta
        if ta > tb:
            ta, tb = tb, ta
        t0, t1 = max(t0, ta), min(t1, tb)
        if t0 > t1:
            return False
    return True


def covers_a_target(eye, piece, boxes):
    return any(ray_hits_piece(eye, q, piece) for b in boxes for q in sample_points(b))


def water_distance(env, x, z):
    """Metres on the ground from (x, z) to the environment's open water (the
    sea beyond its quay or a basin), 0 on it; None for a place without water."""
    water = ENVIRONMENTS[env].get("water")
    if not water:
        return None
    d = max(0.0, water["quay"] - z)
    for x0, z0, x1, z1 in water.get("basins", []):
        d = min(d, rect_point_distance(((x0 + x1) / 2.0, (z0 + z1) / 2.0, x1 - x0, z1 - z0), x, z))
    return d


def check_dry(index, env, props):
    """Every target, carrier, yard and windmill of a level stands on dry ground,
    WATER_CLEARANCE clear of the water's edge."""
    if water_distance(env, 0.0, 0.0) is None:
        return
    for p in props:
        spots = []
        if "yard" in p:
            c, size = p["yard"]["centre"], p["yard"]["size"]
            hx, hz = size[0] / 2.0, size[1] / 2.0
            spots = [(c[0] + sx * hx, c[2] + sz * hz, 0.0) for sx in (-1, 0, 1) for sz in (-1, 0, 1)]
        elif "position" in p:
            r = 2.5 if p["kind"] == "windmill" else PROP_RADIUS.get(p["kind"], 1.0) * p.get("scale", 1.0)
            ends = [p["position"]] + ([p["end"]] if "end" in p else [])
            spots = [(e[0], e[2], r + 1.2) for e in ends]
        for x, z, r in spots:
            if water_distance(env, x, z) < WATER_CLEARANCE + r:
                raise SystemExit("level %d: its %s at (%.1f, %.1f) stands in or by the water: move it or the basins"
                                 % (index + 1, p["kind"], x, z))


def footprint_radius(piece):
    w, _, d = DRESSING_BOX[piece["kind"]]
    return 0.5 * math.hypot(w, d) * piece.get("scale", 1.0)


def dressing(index, env, shooter, yaw, props):
    """The level's set dressing: a bench and sandbags at the shooting position,
    backstops behind the targets, tables and pieces of the place beside them
    and along the flanks. Nothing may cover a target or a person from the eye,
    stand in a yard, on a cart's track or on another prop."""
    src = random.Random(index * 3571 + 11)
    sx, sz = shooter
    eye = (sx, EYE_HEIGHT, sz)
    boxes = target_boxes(props)
    kinds = DRESSING_KINDS[env]
    out = []
    keep_out = []  # (x, z, radius) of props and placed pieces
    rects = []     # yards and cart tracks
    for p in props:
        if "yard" in p:
            c, size = p["yard"]["centre"], p["yard"]["size"]
            rects.append((c[0], c[2], size[0] + 3.0, size[1] + 3.0))
        elif p["kind"] == "cart":
            (ax, _, az), (bx, _, bz) = p["position"], p["end"]
            rects.append(((ax + bx) / 2.0, (az + bz) / 2.0, abs(ax - bx) + 4.0, abs(az - bz) + 4.0))
        elif "position" in p:
            r = 2.5 if p["kind"] == "windmill" else 1.0 + PROP_RADIUS.get(p["kind"], 1.0) * p.get("scale", 1.0)
            keep_out.append((p["position"][0], p["position"][2], r))

    def free(piece):
        x, _, z = piece["position"]
        r = footprint_radius(piece)
        if abs(x) > FIELD_X + 20.0 or z > FIELD_Z + 20.0 or math.hypot(x - sx, z - sz) < 1.0:
            return False
        wet = water_distance(env, x, z)
        if wet is not None and wet < r + 0.6:
            return False
        if any(math.hypot(x - ox, z - oz) < r + orr for ox, oz, orr in keep_out):
            return False
        if any(rect_point_distance(rc, x, z) < r for rc in rects):
            return False
        return not covers_a_target(eye, piece, boxes)

    def add(piece, check=True):
        if check and not free(piece):
            return False
        out.append(piece)
        keep_out.append((piece["position"][0], piece["position"][2], footprint_radius(piece)))
        return True

    def at(bearing_deg, dist):
        a = math.radians(bearing_deg)
        return round(sx + math.sin(a) * dist, 2), round(sz + math.cos(a) * dist, 2)

    # The bench at the shooter's right hand and sandbags either side of it,
    # beside and behind the eye: out of the view at rest and through the scope.
    fwd = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
    right = (fwd[1], -fwd[0])
    for kind, side, ahead, turn in (("bench", 1.6, -0.3, 0.0), ("sandbags", 1.7, 1.0, 20.0),
                                    ("sandbags", -1.8, 0.2, -70.0), ("sandbags", 1.5, -1.6, -20.0)):
        x = sx + right[0] * side + fwd[0] * ahead
        z = sz + right[1] * side + fwd[1] * ahead
        add({"kind": kind, "position": [round(x, 2), 0.0, round(z, 2)], "yaw": round(yaw + turn, 1)}, check=False)

    # A backstop behind each standing target, square to the line of fire.
    for p in props:
        if p["kind"] not in ("bottle", "plate", "crate", "shelf"):
            continue
        x, _, z = p["position"]
        dist = math.hypot(x - sx, z - sz)
        if dist < 9.0 and src.random() < 0.5:
            continue
        s = min(2.5, max(1.0, p.get("scale", 1.0) * 0.8))
        # A crate stands out against an earth bank, not against more wood.
        kind = "berm" if p["kind"] == "crate" else src.choice(kinds["backstop"])
        back = 2.5 + 1.2 * s
        bx = x + (x - sx) / dist * back
        bz = z + (z - sz) / dist * back
        face = math.degrees(math.atan2(x - sx, z - sz))
        add({"kind": kind, "position": [round(bx, 2), 0.0, round(bz, 2)], "yaw": round(face, 1), "scale": round(s, 2)})
        # Now and then a table or a piece of the place beside the target.
        if src.random() < 0.5:
            for _ in range(4):
                off = src.choice((-1.0, 1.0)) * src.uniform(2.5, 4.0) * s
                nx = x + (z - sz) / dist * off
                nz = z - (x - sx) / dist * off
                if add({"kind": src.choice(kinds["near"]), "position": [round(nx, 2), 0.0, round(nz, 2)],
                        "yaw": round(face + src.uniform(-30.0, 30.0), 1), "scale": round(min(1.6, s), 2)}):
                    break

    # Along both flanks of the range, from near the shooter to beyond the farthest target.
    bearings = [math.degrees(math.atan2(b[0][0] - sx, b[0][2] - sz)) for b in boxes] or [yaw]
    rel = [((a - yaw + 180.0) % 360.0) - 180.0 for a in bearings]
    far = max([math.hypot(b[0][0] - sx, b[0][2] - sz) for b in boxes] + [20.0])
    placed = {}
    for side in (-1.0, 1.0):
        edge = (max(rel) if side > 0 else min(rel)) + side * 8.0
        dist = 13.0
        while dist < far + 25.0:
            kind = src.choice([k for k in kinds["flank"] if placed.get(k, 0) < FLANK_LIMITS.get(k, 1 << 30)])
            bearing_deg = yaw + edge + side * src.uniform(2.0, 14.0 if dist > 30.0 else 20.0)
            x, z = at(bearing_deg, dist)
            if add({"kind": kind, "position": [x, 0.0, z],
                    "yaw": round(src.uniform(0.0, 360.0) if kind not in ("fence",) else bearing_deg, 1),
                    "scale": round(src.uniform(0.85, 1.25), 2)}):
                placed[kind] = placed.get(kind, 0) + 1
            dist += src.uniform(7.0, 12.0) + dist * 0.08
    out.extend(water_edge(env, (sx, sz), yaw, free, src))
    return out


# Lamps along the quay's edge where a level's view meets the water, and
# bollards between them: what lights the harbour's edge at dusk.
EDGE_VIEW = 50.0      # degrees either side of the view at rest
EDGE_REACH = 120.0    # metres from the shooter
EDGE_LAMPS = 10
EDGE_BOLLARDS = 8


def water_edge(env, shooter, yaw, free, src):
    water = ENVIRONMENTS[env].get("water")
    if not water or not water.get("basins"):
        return []
    sx, sz = shooter
    spots = []
    for x0, z0, x1, z1 in water["basins"]:
        for (ax, az), (bx, bz), (ox, oz) in (((x0, z0), (x0, z1), (-1, 0)), ((x1, z0), (x1, z1), (1, 0)),
                                              ((x0, z0), (x1, z0), (0, -1)), ((x0, z1), (x1, z1), (0, 1))):
            length = math.hypot(bx - ax, bz - az)
            t = 6.0
            while t < length - 3.0:
                ex = ax + (bx - ax) * t / length
                ez = az + (bz - az) * t / length
                # An edge with dry quay behind it, the water in front.
                if water_distance(env, ex + ox * 2.5, ez + oz * 2.5) > 1.5 and water_distance(env, ex - ox * 3.0, ez - oz * 3.0) == 0.0:
                    dist = math.hypot(ex - sx, ez - sz)
                    rel = ((math.degrees(math.atan2(ex - sx, ez - sz)) - yaw + 180.0) % 360.0) - 180.0
                    if dist < EDGE_REACH and abs(rel) < EDGE_VIEW:
                        spots.append((dist, ex, ez, ox, oz))
                t += 14.0
    spots.sort()
    out = []
    lamps = bollards = 0
    for dist, ex, ez, ox, oz in spots:
        # The lamp's arm reaches out over the water; a bollard sits at the edge.
        if lamps < EDGE_LAMPS:
            arm = math.degrees(math.atan2(oz, -ox))
            lamp = {"kind": "lamp", "position": [round(ex + ox * 2.2, 2), 0.0, round(ez + oz * 2.2, 2)], "yaw": round(arm, 1)}
            if free(lamp):
                out.append(lamp)
                lamps += 1
        if bollards < EDGE_BOLLARDS:
            along = (-oz, ox)
            bollard = {"kind": "bollard", "position": [round(ex + ox * 1.0 + along[0] * 7.0, 2), 0.0,
                                                       round(ez + oz * 1.0 + along[1] * 7.0, 2)], "yaw": 0.0}
            if free(bollard):
                out.append(bollard)
                bollards += 1
    return out


def level(index):
    d = index / 99.0
    # Shotgun levels come in a steady mix: every third level, and every level
    # of a block of five whose index ends in 7 (a short shotgun run now and then).
    shotgun = index % 3 == 1 or index % 10 == 7
    weapon = "Shotgun" if shotgun else "Sniper"
    env = FARM if index // 5 in FARM_BLOCKS else (index // 5) % 4

    # The shooting position moves about a little from level to level.
    sx = rng.uniform(-12.0, 12.0)
    sz = rng.uniform(-6.0, 6.0)
    shooter = [round(sx, 2), 0.0, round(sz, 2)]

    if shotgun:
        # The free gun's pellet core takes whatever its aim is laid on and its
        # scatter forgives the rest, so the shotgun levels reach out towards
        # the gun's range (37 m on the last levels), where an unsteady aim
        # misses about as often as a rifle shot does at the sniper levels'
        # ranges.
        near, far = 7.0 + 16.0 * d, 12.0 + 25.0 * d
        if index >= 28:
            # From level 29 on the targets stand further out, the more so
            # the nearer the level's ranges still are, so a shotgun level asks
            # for as steady an aim as the sniper levels around it.
            near += 2.5 * (1.0 - d)
            far += 4.0 * (1.0 - d)
        # The sweeps of a cart and a board keep the bearings they reserved at
        # the nearer ranges the shotgun levels were first made with: wider
        # than they now need, and every level after this one stays as it was.
        sweep_near, sweep_far = 7.0 + 6.0 * d, 12.0 + 13.0 * d
        count = 3 + int(4 * d + rng.random())
        spread = 18.0
    else:
        near, far = 18.0 + 60.0 * d, 30.0 + 110.0 * d
        count = 3 + int(5 * d + rng.random())
        spread = 16.0 - 6.0 * d
        sweep_near, sweep_far = near, far

    heading = rng.uniform(-20.0, 20.0)
    props = []
    # Bearings already taken: no prop may stand behind another as seen from
    # the shooting position, so each keeps a clear line of fire.
    taken = []
    min_sep = 6.0 if shotgun else 4.0

    def free_bearing(width, half=0.0, source=rng):
        # `half` is the half-width in degrees the prop sweeps (a cart's track):
        # the whole sweep must stay clear of every other prop's bearing.
        for attempt in range(2000):
            # A crowded field of fire widens a little rather than stack props.
            w = width + 2.0 * (attempt // 100)
            a = heading + source.uniform(-w, w)
            if all(a - half >= hi + min_sep or a + half <= lo - min_sep for lo, hi in taken):
                taken.append((a - half, a + half))
                return a
        raise SystemExit("level %d: no free line of fire left" % (index + 1))

    # From level 8 on, some levels send a cart with bottles shuttling across
    # the field (moving targets) and some stand a slowly turning board of
    # bottles. Their own random source keeps the other levels as they were.
    extra = random.Random(index * 7919 + 17)
    has_cart = index >= 7 and index % 4 == 3
    has_board = index >= 8 and index % 5 == 0
    has_windmill = index >= 7 and index % 3 == 2
    movers = []
    if has_cart:
        dist = far
        track = 2.5 if shotgun else 4.0
        half = math.degrees(math.atan((track + 1.4) / sweep_far))
        angle = free_bearing(spread, half, extra)
        rad = math.radians(angle)
        cx = sx + math.sin(rad) * dist
        cz = sz + math.cos(rad) * dist
        # The track runs across the line of fire.
        ax, az = math.cos(rad), -math.sin(rad)
        points = round5(15 + 15 * (dist / 140.0) + (5 if shotgun else 0))
        cart = {"kind": "cart",
                "position": [round(cx - ax * track, 2), 0.0, round(cz - az * track, 2)],
                "end": [round(cx + ax * track, 2), 0.0, round(cz + az * track, 2)],
                "speed": round(extra.uniform(0.5, 0.8) if shotgun else extra.uniform(0.6, 1.0), 2),
                "targets": []}
        for j in range(3):
            cart["targets"].append({"kind": "bottle", "offset": [0.0, 0.7, round(-0.6 + 0.6 * j, 2)],
                                    "points": points,
                                    "color": BOTTLE_COLOURS[(index + 2 * j) % len(BOTTLE_COLOURS)]})
        movers.append(cart)
    if has_board:
        u = extra.random()
        dist = near + (far - near) * u
        half = math.degrees(math.atan(0.9 / (sweep_near + (sweep_far - sweep_near) * u)))
        rad = math.radians(free_bearing(spread, half, extra))
        x = sx + math.sin(rad) * dist
        z = sz + math.cos(rad) * dist
        points = round5(15 + 15 * (dist / 140.0))
        board = {"kind": "board", "position": [round(x, 2), 0.0, round(z, 2)],
                 "speed": round(extra.uniform(12.0, 24.0), 1), "targets": []}
        for j in range(2):
            board["targets"].append({"kind": "bottle", "offset": [round(-0.5 + 1.0 * j, 2), 1.05, 0.0],
                                     "points": points,
                                     "color": BOTTLE_COLOURS[(index + j + 1) % len(BOTTLE_COLOURS)]})
        movers.append(board)

    for k in range(count):
        dist = rng.uniform(near, far)
        angle = free_bearing(spread)
        rad = math.radians(angle)
        x = sx + math.sin(rad) * dist
        z = sz + math.cos(rad) * dist
        points = round5(10 + 15 * (dist / 140.0) + (5 if shotgun else 0))
        roll = rng.random()
        if index >= 6 and roll < 0.18:
            props.append({"kind": "crate", "position": [round(x, 2), 0.0, round(z, 2)],
                          "points": points + 5, "name": "Destroy"})
        elif index >= 3 and roll < 0.33 and shotgun and index >= 28:
            # From level 29 on a shotgun level stands a bottle where a
            # sniper level would hang a plate: a plate soaks up a blast's
            # pellets and scores each, so blasting plates would win the level
            # however rough the aim. (Its colour needs no draw of its own, so
            # the levels after this one stay as they were.)
            props.append({"kind": "bottle", "position": [round(x, 2), 1.0, round(z, 2)],
                          "points": points, "color": BOTTLE_COLOURS[(index + k) % len(BOTTLE_COLOURS)]})
        elif index >= 3 and roll < 0.33:
            props.append({"kind": "plate", "position": [round(x, 2), 0.0, round(z, 2)],
                          "points": points + 10})
        else:
            props.append({"kind": "bottle", "position": [round(x, 2), 1.0, round(z, 2)],
                          "points": points, "color": BOTTLE_COLOURS[rng.randrange(len(BOTTLE_COLOURS))]})
    # From level 10 on, some levels hang a shelf of bottles from a beam: hit
    # one and the shelf gives way.
    if index >= 10 and index % 4 == 2:
        dist = rng.uniform(near, far)
        rad = math.radians(free_bearing(spread))
        x = sx + math.sin(rad) * dist
        z = sz + math.cos(rad) * dist
        shelf = {"kind": "shelf", "position": [round(x, 2), 0.0, round(z, 2)], "targets": []}
        for j in range(3):
            shelf["targets"].append({"kind": "bottle", "offset": [round(-0.6 + 0.6 * j, 2), 2.25, 0.0],
                                     "points": round5(10 + 15 * (dist / 140.0)),
                                     "color": BOTTLE_COLOURS[(index + j) % len(BOTTLE_COLOURS)]})
        props.append(shelf)

    props.extend(movers)
    # A windmill turns its sails well behind the targets: scenery that hides nothing.
    windmill = None
    if has_windmill:
        rad = math.radians(heading + extra.uniform(-spread - 10.0, spread + 10.0))
        dist = far + extra.uniform(25.0, 40.0)
        windmill = {"kind": "windmill",
                    "position": [round(sx + math.sin(rad) * dist, 2), 0.0, round(sz + math.cos(rad) * dist, 2)],
                    "speed": round(extra.uniform(30.0, 60.0), 1)}

    targets = []
    for p in props:
        if p["kind"] in ("shelf", "cart", "board"):
            targets.extend(t["points"] for t in p["targets"])
        else:
            targets.append(p["points"])

    # People on their own yards, placed after everything else from a random
    # source of their own, so the props of every level stay where they were.
    groups = npc_groups(index, shotgun, near, far, (sx, sz), props, windmill)
    for g in groups:
        targets.extend(npc_score_hits(g))
    props.extend(groups)
    needed = len(targets)
    spare = max(0, 3 - int(3.5 * d + 0.35))
    tries = needed + spare
    # The target asks for most of what stands there; a few early levels leave a
    # little slack so a first-time player can miss one target and still win.
    ordered = sorted(targets, reverse=True)
    if d < 0.3:
        score = sum(ordered[:max(1, needed - 1)])
    else:
        score = sum(ordered)

    set_read_scales(props, (sx, sz), weapon)
    yaw = view_bearing((sx, sz), [p for p in props if not p["kind"].startswith("npc_")])
    if windmill:
        props.append(windmill)
    out = {
        "record": {"Weapon_Type": weapon, "L_Try_No": tries, "L_Score": score, "Envirment": env,
                   "Gun_No": 3 if weapon == "Sniper" else 1, "T_Score": score},
        "shootingPosition": {"position": shooter, "yaw": round(yaw, 2), "pitch": 0.0},
        "props": props,
    }
    # The look and the dressing come last, each from a random source of its
    # own, so the records and the props above stay as they were.
    out.update(time_and_weather(index, env))
    check_dry(index, env, props)
    out["dressing"] = dressing(index, env, (sx, sz), yaw, props)
    return out


def main():
    levels = [level(i) for i in range(100)]
    # Tries and target scores measured by play (tools/tune_levels.py).
    from tune_levels import apply_tuning
    apply_tuning(levels)
    data = {"environments": ENVIRONMENTS, "levels": levels}
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "data", "levels.json")
    with open(out, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
