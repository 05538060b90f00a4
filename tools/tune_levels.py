#!/usr/bin/env python3
"""Sets each level's tries and target score from how the autoplay player fares.

    tools/tune_levels.py REPORT.json [REPORT.json ...]   tune, write tools/level_tuning.json, regenerate the levels
    tools/tune_levels.py --show REPORT.json              the curve against the goal, nothing written

REPORT is a balance report (`marksman --autoplay --report DIR`, scripts/balance)
of the levels as data/levels.json has them now; several reports of the same
levels (other seeds) are pooled; a level the report played with other tries or
score is left for the next report. The tuning file holds, per level shown
number, "L_Try_No" and "L_Score" (the target score; "T_Score" follows it), and
"shotgunPlatePoints", what a plate of a shotgun level is worth; the level
maker applies it when it writes the levels, so the content and the tuning are
made apart.

How it tunes: a level is a list of hits, its breaking targets (bottles, crates,
people's sure hits) best first and then, where the level has plates, the best
plate again and again. A target score needs the fewest hits whose points reach
it, and a player who hits with chance p wins when at least that many of the
tries hit. p is fitted to the win rate measured for each skill at the level's
present tries and score; then the tries and score are chosen whose predicted
win rate for the average skill is nearest the goal, while the expert's stays
at least EXPERT_FLOOR, each round a few steps at most. A level already near
its goal is left as it is, so the measured noise does not shake the curve.
Every level stays winnable as the game's level checker counts it (a plate
scores once a shot there), gives tries for every one of its breaking
targets, and fewer spare tries towards the last levels.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TUNING_FILE = os.path.join(HERE, "level_tuning.json")
LEVELS_FILE = os.path.join(HERE, "..", "data", "levels.json")

# The average skill's win rate: near certain on the first level, falling
# evenly to this on the last.
GOAL_FIRST = 0.97
GOAL_LAST = 0.56
# The expert must win at least this often on every level (the figure the
# report must show is 0.9; the margin covers what the fit misses).
EXPERT_FLOOR = 0.93
# A level whose measured average win rate is within this of its goal keeps its setting.
TOLERANCE = 0.07
# The first level is the one every new player meets and the black-box tests
# play; it keeps what the level maker gives it.
KEEP = {1}
# Most tries a level may give: the score bar has 20 bullet icons and the
# smallest magazine holds 20 rounds.
MAX_TRIES = 20
# Most tries beyond the breaking targets where a level has plates to spend them on.
MAX_SPARE = 12
# How far one round may move a level: the fit is rough where the measured
# rate is 0 or 1 (and where shotgun pellets score a plate several times), so
# big changes are made over several rounds of play.
MAX_TRY_STEP = 2
MAX_SCORE_STEP = 0.2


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


def apply_tuning(levels):
    """Sets the tuned plate points, tries and target score on the levels (the level maker's hook)."""
    tuning = load_tuning()
    plate_points = tuning.get("shotgunPlatePoints")
    if plate_points is not None:
        # Every pellet of a blast scores a plate again: on shotgun levels a
        # plate is worth a few points a pellet, so a blast at one counts about
        # as much as a bottle, not the level's whole target.
        for level in levels:
            if level["record"]["Weapon_Type"] != "Shotgun":
                continue
            for p in level["props"]:
                for t in [p] + p.get("targets", []):
                    if t["kind"] == "plate":
                        t["points"] = int(plate_points)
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
    plate_points = load_tuning().get("shotgunPlatePoints")
    if level["record"]["Weapon_Type"] != "Shotgun":
        plate_points = None
    from make_levels import npc_score_hits
    once, plate = [], 0
    for p in level["props"]:
        kind = p["kind"]
        if kind.startswith("npc_"):
            once.extend(npc_score_hits(p))
            continue
        for t in p.get("targets", [p] if kind in ("bottle", "crate", "plate") else []):
            if t["kind"] == "plate":
                plate = max(plate, t["points"] if plate_points is None else plate_points)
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


def hits_needed(once, plate, score):
    """The fewest hits that reach `score`; None when no number of hits does."""
    most = len(once) + (1000 if plate else 0)
    for k in range(1, most + 1):
        if best_after(once, plate, k) >= score:
            return k
    return None


def win_chance(tries, needed, p):
    """Chance of at least `needed` hits in `tries` shots that each hit with chance p."""
    if needed > tries:
        return 0.0
    return sum(math.comb(tries, k) * p ** k * (1.0 - p) ** (tries - k) for k in range(needed, tries + 1))


def fit_hit_chance(tries, needed, wins, runs):
    """The hit chance under which the measured win rate is what the model predicts (smoothed off 0 and 1)."""
    rate = (wins + 0.5) / (runs + 1.0)
    lo, hi = 0.0, 1.0
    for _ in range(50):
        mid = (lo + hi) / 2.0
        if win_chance(tries, needed, mid) < rate:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2.0


# ---------------------------------------------------------------- choosing

# Pellets of a shotgun blast that strike a plate aimed at, about: each scores
# the plate again, so a plate hit is worth this many of its points to the
# player (the level checker counts one).
PELLETS_ON_PLATE = 8


def choose(level_number, once, plate, tries, score, average, expert, targets=None, shotgun=False):
    """The (tries, score) for a level; `average` and `expert` are (wins, runs) at its present setting."""
    played_plate = plate * PELLETS_ON_PLATE if shotgun else plate
    needed = hits_needed(once, played_plate, score) or tries
    p_avg = fit_hit_chance(tries, needed, *average)
    # The expert misses at most half as often as the average player: where
    # both won every run the fit cannot tell them apart.
    p_exp = max(fit_hit_chance(tries, needed, *expert), 1.0 - 0.5 * (1.0 - p_avg)) if expert else None
    want = goal(level_number)
    full = sum(once)
    best = None
    # A player shoots what stands there, not only the best of it: there are
    # tries for every breaking target.
    fewest = max(1, len(once), tries - MAX_TRY_STEP)
    most = len(once) + MAX_SPARE if targets is None else targets + spare_cap(level_number)
    most = min(most, MAX_TRIES)
    for t in range(fewest, max(fewest, min(most, tries + MAX_TRY_STEP)) + 1):
        reach = best_after(once, plate, t)
        low = max(5, min(int(score * (1.0 - MAX_SCORE_STEP)), reach) // 5 * 5)
        high = min(reach, int(score * (1.0 + MAX_SCORE_STEP)))
        for s in range(low, high + 1, 5):
            if hits_needed(once, plate, s) is None or hits_needed(once, plate, s) > t:
                continue  # the level checker could not call it winnable
            k = hits_needed(once, played_plate, s)
            w = win_chance(t, k, p_avg)
            cost = (w - want) ** 2
            if p_exp is not None and win_chance(t, k, p_exp) < EXPERT_FLOOR:
                cost += 1.0 + (EXPERT_FLOOR - win_chance(t, k, p_exp))
            # Among settings that play alike, the one nearest what stands
            # there and what the level has now: scores that ask for every
            # target, tries that are not wildly more than the targets.
            cost += 0.002 * abs(s - full) / max(full, 1) + 0.0005 * abs(t - tries) + 0.0005 * abs(s - score) / max(score, 1)
            if best is None or cost < best[0]:
                best = (cost, t, s, w)
    return best[1], best[2], best[3], p_avg, p_exp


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


def main(argv):
    show = "--show" in argv
    paths = [a for a in argv if a != "--show"]
    if not paths:
        raise SystemExit(__doc__)
    reports = read_reports(paths)
    if "average" not in reports:
        raise SystemExit("the reports have no average skill")
    with open(LEVELS_FILE) as f:
        levels = json.load(f)["levels"]
    tuning = load_tuning()
    tuned = tuning["levels"]
    changed = 0
    for number in sorted(reports["average"]):
        record = levels[number - 1]["record"]
        wins, runs, tries, score = reports["average"][number]
        if (tries, score) != (record["L_Try_No"], record["L_Score"]):
            print("L%-3d the report played %d tries for %d points, data/levels.json has %d for %d: left for the next report"
                  % (number, tries, score, record["L_Try_No"], record["L_Score"]))
            continue
        expert = reports.get("expert", {}).get(number)
        expert_ok = expert is None or expert[0] >= 0.9 * expert[1]
        rate = wins / runs
        note = ""
        if number not in KEEP and (abs(rate - goal(number)) > TOLERANCE or not expert_ok):
            once, plate = level_hits(levels[number - 1])
            t, s, w, p_avg, p_exp = choose(number, once, plate, tries, score, (wins, runs),
                                           expert[:2] if expert else None, target_count(levels[number - 1]),
                                           record["Weapon_Type"] == "Shotgun")
            if (t, s) != (tries, score):
                tuned[number] = {"L_Try_No": t, "L_Score": s}
                changed += 1
                note = "-> %d tries for %d (predicted %.0f%%; hit chance %.2f%s)" % (
                    t, s, 100 * w, p_avg, "" if p_exp is None else ", expert %.2f" % p_exp)
        print("L%-3d %-7s %2d tries %4d points: average %3.0f%% (goal %3.0f%%)%s %s" % (
            number, levels[number - 1]["record"]["Weapon_Type"], tries, score, 100 * rate, 100 * goal(number),
            "" if expert is None else ", expert %3.0f%%" % (100 * expert[0] / expert[1]), note))
    # Every level stays winnable with its tries (plates may have changed).
    for number, level in enumerate(levels, 1):
        once, plate = level_hits(level)
        entry = dict(tuned.get(number, {"L_Try_No": level["record"]["L_Try_No"], "L_Score": level["record"]["L_Score"]}))
        cap = min(MAX_TRIES, target_count(level) + spare_cap(number))
        if number not in KEEP and entry["L_Try_No"] > cap:
            print("L%-3d %d tries are more than %d: %d" % (number, entry["L_Try_No"], cap, cap))
            entry["L_Try_No"] = cap
            tuned[number] = entry
        if number not in KEEP and entry["L_Try_No"] < len(once):
            print("L%-3d %d tries are fewer than its %d breaking targets" % (number, entry["L_Try_No"], len(once)))
            entry["L_Try_No"] = len(once)
            tuned[number] = entry
        reach = best_after(once, plate, entry["L_Try_No"])
        if entry["L_Score"] > reach:
            tuned[number] = {"L_Try_No": entry["L_Try_No"], "L_Score": reach // 5 * 5}
            print("L%-3d %d points cannot be made with %d tries: %d" % (number, entry["L_Score"], entry["L_Try_No"],
                                                                       reach // 5 * 5))
    if show:
        return
    with open(TUNING_FILE, "w") as f:
        out = {k: v for k, v in tuning.items() if k != "levels"}
        out["levels"] = {str(k): tuned[k] for k in sorted(tuned)}
        json.dump(out, f, indent=1)
        f.write("\n")
    print("%d levels retuned; writing data/levels.json" % changed)
    sys.path.insert(0, HERE)
    import make_levels
    make_levels.main()


if __name__ == "__main__":
    main(sys.argv[1:])
