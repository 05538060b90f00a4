#!/usr/bin/env python3
"""Writes data/levels.json: the game's environments and its 100 levels.

Run it again after changing the rules below; the output is committed, so the
game itself never needs Python. The random source is seeded, so the same
rules always give the same levels.

Difficulty rises with the level index: targets stand farther away and are
fewer spare shots are given; both weapon families appear throughout.
"""
import json
import math
import os
import random

rng = random.Random(20261222)

ENVIRONMENTS = [
    {
        "name": "Desert",
        "skyTop": "#3f7fd0", "skyHorizon": "#f2d3a0",
        "fog": {"color": "#e9cf9f", "start": 90.0, "end": 420.0},
        "ground": "#caa46b", "ambient": "#7d6a55",
        "sun": {"direction": [-0.4, -0.8, 0.45], "color": "#fff0d0", "intensity": 1.1},
        "hills": {"height": 14.0, "scale": 0.018, "seed": 3},
        "decor": "cactus",
    },
    {
        "name": "Forest",
        "skyTop": "#4d86c9", "skyHorizon": "#c9e2e8",
        "fog": {"color": "#a9c3b9", "start": 60.0, "end": 300.0},
        "ground": "#4f7a38", "ambient": "#4d5e48",
        "sun": {"direction": [0.3, -0.85, 0.4], "color": "#fdf6e3", "intensity": 1.0},
        "hills": {"height": 18.0, "scale": 0.022, "seed": 7},
        "decor": "tree",
    },
    {
        "name": "Snow",
        "skyTop": "#7ea6cf", "skyHorizon": "#e8eef5",
        "fog": {"color": "#dfe7ef", "start": 50.0, "end": 260.0},
        "ground": "#eef2f6", "ambient": "#8a94a3",
        "sun": {"direction": [-0.2, -0.6, 0.75], "color": "#f4f8ff", "intensity": 0.95},
        "hills": {"height": 22.0, "scale": 0.02, "seed": 11},
        "decor": "pine",
    },
    {
        "name": "Dusk Harbour",
        "skyTop": "#2b2f5c", "skyHorizon": "#f08a4b",
        "fog": {"color": "#8c5a58", "start": 70.0, "end": 330.0},
        "ground": "#5b5148", "ambient": "#4a3c48",
        "sun": {"direction": [0.7, -0.25, 0.65], "color": "#ffb27a", "intensity": 0.9},
        "hills": {"height": 8.0, "scale": 0.015, "seed": 5},
        "decor": "crate-stack",
    },
]

BOTTLE_COLOURS = ["#2e8b57", "#7a4b1e", "#3a6ea5", "#b8c7c9", "#8f2d2d"]


def round5(x):
    return int(5 * round(x / 5.0))


def level(index):
    d = index / 99.0
    # Shotgun levels come in a steady mix: every third level, and every level
    # of a block of five whose index ends in 7 (a short shotgun run now and then).
    shotgun = index % 3 == 1 or index % 10 == 7
    weapon = "Shotgun" if shotgun else "Sniper"
    env = (index // 5) % len(ENVIRONMENTS)

    # The shooting position moves about a little from level to level.
    sx = rng.uniform(-12.0, 12.0)
    sz = rng.uniform(-6.0, 6.0)
    shooter = [round(sx, 2), 0.0, round(sz, 2)]

    if shotgun:
        near, far = 7.0 + 6.0 * d, 12.0 + 13.0 * d
        count = 3 + int(4 * d + rng.random())
        spread = 18.0
    else:
        near, far = 18.0 + 60.0 * d, 30.0 + 110.0 * d
        count = 3 + int(5 * d + rng.random())
        spread = 16.0 - 6.0 * d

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
        half = math.degrees(math.atan((track + 1.4) / dist))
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
        dist = extra.uniform(near, far)
        half = math.degrees(math.atan(0.9 / dist))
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

    def middle(p):
        if p["kind"] == "cart":
            return [(p["position"][0] + p["end"][0]) / 2.0, (p["position"][2] + p["end"][2]) / 2.0]
        return [p["position"][0], p["position"][2]]
    centre = [sum(middle(p)[0] for p in props) / len(props), sum(middle(p)[1] for p in props) / len(props)]
    if windmill:
        props.append(windmill)
    yaw = math.degrees(math.atan2(centre[0] - sx, centre[1] - sz))
    return {
        "record": {"Weapon_Type": weapon, "L_Try_No": tries, "L_Score": score, "Envirment": env,
                   "Gun_No": 3 if weapon == "Sniper" else 1, "T_Score": score},
        "shootingPosition": {"position": shooter, "yaw": round(yaw, 2), "pitch": 0.0},
        "props": props,
    }


def main():
    data = {"environments": ENVIRONMENTS, "levels": [level(i) for i in range(100)]}
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "data", "levels.json")
    with open(out, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
