#!/usr/bin/env python3
"""Sets each level's tries and target score from how the autoplay player fares.

    tools/tune_levels.py --probe DIR      write DIR/levels.json: the levels with every one at its widest setting
    tools/tune_levels.py DIR [DIR ...]    tune from the probe's play, write tools/level_tuning.json, regenerate the levels
    tools/tune_levels.py --show REPORT.json   the curve of a balance report against the goal, nothing written

A round of tuning plays the levels once, at their widest setting, and picks
every level's tries and target score from that play:

    tools/tune_levels.py --probe build/probe
    build/release/marksman --autoplay --levels 1-100 --runs 200 --skill average,expert \
        --data-dir build/probe --report build/probe
    tools/tune_levels.py build/probe

The probe levels are the levels of data/levels.json with the most tries each
may give and the highest target score the game's level checker allows with
them, so every run plays on until its tries are spent or the last target is
down. The report's attempts.jsonl keeps the score after every shot of every
run; since the player's choices do not depend on the tries or the target, a
run tells whether it would have won with any fewer tries and any lower
target: the win rate of every setting is counted from the same runs, not
guessed from a model. The settings of all the levels are then chosen
together: each level's counted win rate for the average skill as near its
goal as it can be, with the expert's at least EXPERT_FLOOR, and no level's
more than MAX_JUMP from the level before. A level chosen on its own leaves a
zigzag wherever it cannot come near its goal: one won even at its hardest
setting, one whose rate leaps between two neighbouring target scores or
between a whole try more or less; chosen together, its neighbours give a
little of their goal to meet it. Several probe folders (other seeds) are
pooled, which narrows the counts' sampling error; a probe whose
levels are not the levels of data/levels.json now is refused, so the tuning
never mixes two revisions of the content. Check the result with a balance
report of the shipped levels on a seed the probe did not use.

The tuning file holds, per level shown number, "L_Try_No" and "L_Score" (the
target score; "T_Score" follows it), and "shotgunPlatePoints", what a plate
of a shotgun level is worth; the level maker applies it when it writes the
levels, so the content and the tuning are made apart. Every level stays winnable as the game's level checker
counts it (a plate scores once a shot there), gives a try for every one of
its targets, and fewer spare tries towards the last levels.
"""
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TUNING_FILE = os.path.join(HERE, "level_tuning.json")
LEVELS_FILE = os.path.join(HERE, "..", "data", "levels.json")

# The average skill's win rate: near certain on the first level, falling
# evenly to this on the last.
GOAL_FIRST = 0.97
GOAL_LAST = 0.56
# The expert must win at least this often on every level (the figure the
# report must show is 0.9; the margin covers the counting's sampling error).
EXPERT_FLOOR = 0.93
# The first levels are the ones every new player meets (and the black-box
# tests play): they keep what the level maker gives them, a spare try and a
# target to spare, which wins them nearly always.
KEEP = set(range(1, 11))
# Most tries a level may give: the score bar has 20 bullet icons and the
# smallest magazine holds 20 rounds.
MAX_TRIES = 20
# The levels are chosen together so that no neighbour is more than MAX_JUMP
# from the level before (the report allows 0.2; the rest is the margin for a
# check on another seed: at 100 runs a level its rates differ from the probe's
# by 5 points a level (one standard deviation, up to 17), and its steps
# between neighbours by 7 (up to 18));
# JUMP_WEIGHT is what a step beyond it costs against missing the goal, and
# STEP_WEIGHT smooths every step a little.
MAX_JUMP = 0.06
JUMP_WEIGHT = 200.0
STEP_WEIGHT = 0.3
# Win rates closer than this play alike: one setting is weighed for each.
RATE_STEP = 0.005


def goal(level):
    return GOAL_FIRST + (GOAL_LAST - GOAL_FIRST) * (level - 1) / 99.0


def load_tuning():
    """The tuning file: {"shotgunPlatePoints": n or absent, "levels": {shown number: {"L_Try_No", "L_Score"}}}."""
    if not os.path.exists(TUNING_FILE):
        return {"levels": {}}
    with open(TUNING_FILE) as f:
        data = json.load(f)
    data["levels"] = {int(k): v for k, v in data.get("levels", {}).items()}
    return data


def plate_points(tuning, weapon):
    """What a plate of a level of `weapon` is worth by the tuning, None where the level maker's points stand."""
    value = tuning.get("shotgunPlatePoints") if weapon == "Shotgun" else None
    return None if value is None else int(value)


def apply_tuning(levels):
    """Sets the tuned plate points, tries and target score on the levels (the level maker's hook)."""
    tuning = load_tuning()
    # Every pellet of a blast scores a plate again: on shotgun levels a plate
    # is worth a few points a pellet, so a blast at one counts about as much
    # as a bottle, not the level's whole target.
    for level in levels:
        points = plate_points(tuning, level["record"]["Weapon_Type"])
        if points is None:
            continue
        for p in level["props"]:
            for t in [p] + p.get("targets", []):
                if t["kind"] == "plate":
                    t["points"] = points
    for number, t in tuning["levels"].items():
        if not 1 <= number <= len(levels):
            raise SystemExit("%s: level %d does not exist" % (TUNING_FILE, number))
        record = levels[number - 1]["record"]
        tries, score = int(t["L_Try_No"]), int(t["L_Score"])
        if tries < 1 or score < 1:
            raise SystemExit("%s: level %d: tries and score must be at least 1" % (TUNING_FILE, number))
        record["L_Try_No"] = tries
        record["L_Score"] = score
        record["T_Score"] = score


# ---------------------------------------------------------------- a level as hits

def target_count(level):
    """Targets standing in the level as the level checker counts them: every prop target and every sure person hit."""
    sys.path.insert(0, HERE)
    from make_levels import npc_score_hits
    n = 0
    for p in level["props"]:
        if p["kind"].startswith("npc_"):
            n += len(npc_score_hits(p))
        elif p["kind"] in ("bottle", "crate", "plate"):
            n += 1
        else:
            n += len(p.get("targets", []))
    return n


def spare_cap(level_number):
    """Most tries beyond the targets a level gives: fewer towards the last
    levels, whose difficulty then comes from the score asking for more."""
    return int(round(6.0 - 4.0 * (level_number - 1) / 99.0))


def level_hits(level):
    """(points of each breaking target and sure person hit, best first; the best plate's points or 0)."""
    sys.path.insert(0, HERE)
    points = plate_points(load_tuning(), level["record"]["Weapon_Type"])
    from make_levels import npc_score_hits
    once, plate = [], 0
    for p in level["props"]:
        kind = p["kind"]
        if kind.startswith("npc_"):
            once.extend(npc_score_hits(p))
            continue
        for t in p.get("targets", [p] if kind in ("bottle", "crate", "plate") else []):
            if t["kind"] == "plate":
                plate = max(plate, t["points"] if points is None else points)
            else:
                once.append(t["points"])
    once.sort(reverse=True)
    return once, plate


def best_after(once, plate, hits):
    """The most points `hits` hits can surely make (the game's own winnability count)."""
    total, nxt = 0, 0
    for _ in range(hits):
        best = plate
        if nxt < len(once) and once[nxt] >= best:
            best = once[nxt]
            nxt += 1
        total += best
    return total


def score_after(run, tries):
    """What a probe run had scored after `tries` shots (its final score when it stopped sooner)."""
    shots = run["scoreByShot"]
    if not shots:
        return 0
    return shots[min(tries, len(shots)) - 1]


def win_rate(runs, tries, score):
    """Share of the probe runs that would have won with `tries` tries towards `score`."""
    return sum(1 for r in runs if score_after(r, tries) >= score) / float(len(runs))


def fewest_tries(level):
    """A try for every target standing, and for every sure hit on a person."""
    once, _ = level_hits(level)
    return max(1, len(once), target_count(level))


def probe_setting(number, level):
    """The widest setting of a level: the most tries it may give and the highest target those tries can surely reach."""
    once, plate = level_hits(level)
    tries = max(fewest_tries(level), min(MAX_TRIES, target_count(level) + spare_cap(number)))
    return tries, best_after(once, plate, tries) // 5 * 5


def candidates(number, level):
    """Every (tries, score) a level may be given: a try for every target, at most the spare
    tries of its place in the curve, a score in steps of 5 the level checker can call
    winnable with those tries."""
    once, plate = level_hits(level)
    most, _ = probe_setting(number, level)
    for t in range(fewest_tries(level), most + 1):
        # The checker's count grows with the hits, so every score up to what
        # t hits surely make is winnable with t tries.
        for s in range(5, best_after(once, plate, t) + 1, 5):
            yield t, s


def settings(number, level, average, expert):
    """The settings worth weighing for a level, one for each win rate the
    average skill can have there (to RATE_STEP): [(own cost, tries, score,
    average rate, expert rate)]. The own cost keeps the expert at least at
    EXPERT_FLOOR and, among settings that play alike, prefers the one that
    asks for most of what stands there with the fewest spare tries."""
    once, plate = level_hits(level)
    fewest = fewest_tries(level)
    full = max(best_after(once, plate, fewest), 1)
    by_rate = {}
    for t, s in candidates(number, level):
        w = win_rate(average, t, s)
        e = win_rate(expert, t, s) if expert else None
        cost = 0.0005 * abs(s - full) / full + 0.0002 * (t - fewest)
        if e is not None and e < EXPERT_FLOOR:
            cost += 1.0 + (EXPERT_FLOOR - e)
        key = int(round(w / RATE_STEP))
        if key not in by_rate or cost < by_rate[key][0]:
            by_rate[key] = (cost, t, s, w, e)
    return list(by_rate.values())


def jump_cost(a, b):
    """What a step of the average skill's win rate from one level to the next costs."""
    step = abs(a - b)
    return JUMP_WEIGHT * max(0.0, step - MAX_JUMP) ** 2 + STEP_WEIGHT * step * step


def choose_all(numbers, options, before):
    """One setting per level (numbers in order, options[n] from settings()),
    chosen together: each as near its goal as it can be while no level's win
    rate steps far from its neighbour's. A level alone would take the setting
    nearest its goal, and where no setting comes near it (a level won at its
    hardest setting, a level whose rate leaps between two neighbouring
    scores, or a whole try) its neighbours would be left a step away; here
    they give a little of their own goal to close it. `before` is the rate of
    the level before the first, None when there is none. Returns {n: option}."""
    # Costs to reach each option of the level so far, and the path back.
    first = numbers[0]
    cost = [o[0] + (o[3] - goal(first)) ** 2 + (0.0 if before is None else jump_cost(before, o[3]))
            for o in options[first]]
    back = {}
    for prev, number in zip(numbers, numbers[1:]):
        rates = [o[3] for o in options[prev]]
        here, links = [], []
        for o in options[number]:
            own = o[0] + (o[3] - goal(number)) ** 2
            best, at = None, 0
            for i, r in enumerate(rates):
                c = cost[i] + jump_cost(r, o[3])
                if best is None or c < best:
                    best, at = c, i
            here.append(best + own)
            links.append(at)
        cost, back[number] = here, links
    at = min(range(len(cost)), key=cost.__getitem__)
    chosen = {}
    for number in reversed(numbers):
        chosen[number] = options[number][at]
        if number in back:
            at = back[number][at]
    return chosen


def read_probe(folder, levels):
    """{skill: {level: [runs]}} of a probe folder, after checking it played today's levels at their widest setting."""
    with open(os.path.join(folder, "levels.json")) as f:
        probed = json.load(f)["levels"]
    if len(probed) != len(levels):
        raise SystemExit("%s: the probe has %d levels, data/levels.json %d" % (folder, len(probed), len(levels)))
    for number, (a, b) in enumerate(zip(probed, levels), 1):
        if {k: v for k, v in a.items() if k != "record"} != {k: v for k, v in b.items() if k != "record"}:
            raise SystemExit("%s: level %d is not the level data/levels.json has now: make a new probe" % (folder, number))
    out = {}
    unfollowed = 0
    with open(os.path.join(folder, "attempts.jsonl")) as f:
        for line in f:
            a = json.loads(line)["autoplay"]
            record = probed[a["level"] - 1]["record"]
            if (a["tries"], a["target"]) != (record["L_Try_No"], record["L_Score"]):
                raise SystemExit("%s: level %d was played with %d tries for %d, the probe gives %d for %d"
                                 % (folder, a["level"], a["tries"], a["target"], record["L_Try_No"], record["L_Score"]))
            if len(a["scoreByShot"]) != a["shots"]:
                unfollowed += 1
                continue
            out.setdefault(a["skill"], {}).setdefault(a["level"], []).append(a)
    if unfollowed:
        print("%s: %d runs whose shots could not be followed are left out" % (folder, unfollowed))
    return out


def write_probe(folder, levels):
    """The probe levels: today's levels, each (but the kept ones) at its widest setting."""
    os.makedirs(folder, exist_ok=True)
    with open(LEVELS_FILE) as f:
        data = json.load(f)
    for number, level in enumerate(data["levels"], 1):
        if number in KEEP:
            continue
        tries, score = probe_setting(number, level)
        level["record"].update({"L_Try_No": tries, "L_Score": score, "T_Score": score})
    with open(os.path.join(folder, "levels.json"), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
    shutil.copy(os.path.join(os.path.dirname(LEVELS_FILE), "sandbox.json"), os.path.join(folder, "sandbox.json"))
    print("probe levels: %s; play them with --data-dir %s" % (os.path.join(folder, "levels.json"), folder))


def read_reports(paths):
    """{skill: {level: (wins, runs, tries, target)}} pooled over the reports."""
    out = {}
    for path in paths:
        with open(path) as f:
            report = json.load(f)
        for skill, figures in report["skills"].items():
            rows = out.setdefault(skill, {})
            for row in figures["levels"]:
                wins = int(round(row["winRate"] * row["runs"]))
                w, r, t, s = rows.get(row["level"], (0, 0, row["tries"], row["target"]))
                if (t, s) != (row["tries"], row["target"]):
                    raise SystemExit("%s: level %d was played with other tries or score than the other reports"
                                     % (path, row["level"]))
                rows[row["level"]] = (w + wins, r + row["runs"], t, s)
    return out


def show(paths):
    """The curve of balance reports of the shipped levels against the goal."""
    reports = read_reports(paths)
    if "average" not in reports:
        raise SystemExit("the reports have no average skill")
    last = None
    for number in sorted(reports["average"]):
        wins, runs, tries, score = reports["average"][number]
        rate = wins / float(runs)
        expert = reports.get("expert", {}).get(number)
        print("L%-3d %2d tries %4d points: average %3.0f%% (goal %3.0f%%)%s%s" % (
            number, tries, score, 100 * rate, 100 * goal(number),
            "" if expert is None else ", expert %3.0f%%" % (100.0 * expert[0] / expert[1]),
            "" if last is None else ", %+3.0f from the level before" % (100 * (rate - last))))
        last = rate


def main(argv):
    if not argv:
        raise SystemExit(__doc__)
    if argv[0] == "--show":
        show(argv[1:])
        return
    with open(LEVELS_FILE) as f:
        levels = json.load(f)["levels"]
    if argv[0] == "--probe":
        if len(argv) != 2:
            raise SystemExit(__doc__)
        write_probe(argv[1], levels)
        return
    runs = {}
    for folder in argv:
        for skill, by_level in read_probe(folder, levels).items():
            for number, rs in by_level.items():
                runs.setdefault(skill, {}).setdefault(number, []).extend(rs)
    if "average" not in runs:
        raise SystemExit("the probe has no average skill")
    tuning = load_tuning()
    tuned = {n: v for n, v in tuning["levels"].items() if n not in KEEP}
    numbers = [n for n in sorted(runs["average"]) if n not in KEEP]
    options = {n: settings(n, levels[n - 1], runs["average"][n], runs.get("expert", {}).get(n)) for n in numbers}
    # The kept level before the first tuned one, as the probe played it.
    before = None
    if numbers and numbers[0] - 1 in runs["average"] and numbers[0] - 1 in KEEP:
        record = levels[numbers[0] - 2]["record"]
        before = win_rate(runs["average"][numbers[0] - 1], record["L_Try_No"], record["L_Score"])
    chosen = choose_all(numbers, options, before) if numbers else {}
    for number in numbers:
        level = levels[number - 1]
        average = runs["average"][number]
        _, t, s, w, e = chosen[number]
        tuned[number] = {"L_Try_No": t, "L_Score": s}
        print("L%-3d %-7s %2d tries %4d points: average %3.0f%% (goal %3.0f%%)%s over %d runs" % (
            number, level["record"]["Weapon_Type"], t, s, 100 * w, 100 * goal(number),
            "" if e is None else ", expert %3.0f%%" % (100 * e), len(average)))
    with open(TUNING_FILE, "w") as f:
        out = {k: v for k, v in tuning.items() if k != "levels"}
        out["levels"] = {str(k): tuned[k] for k in sorted(tuned)}
        json.dump(out, f, indent=1)
        f.write("\n")
    print("writing data/levels.json")
    sys.path.insert(0, HERE)
    import make_levels
    make_levels.main()


if __name__ == "__main__":
    main(sys.argv[1:])
