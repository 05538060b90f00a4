#!/usr/bin/env python3
"""The level tuner's choice of every level's setting, on made-up win rates."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import tune_levels as T  # noqa: E402


def option(rate, own=0.0, tries=10, score=100):
    """A setting as settings() lists it: (own cost, tries, score, average rate, expert rate)."""
    return (own, tries, score, rate, 1.0)


def every_rate(low=0.3, high=1.0):
    return [option(low + i * T.RATE_STEP) for i in range(int(round((high - low) / T.RATE_STEP)) + 1)]


class ChooseAll(unittest.TestCase):
    def rates(self, chosen, numbers):
        return [chosen[n][3] for n in numbers]

    def test_a_level_that_reaches_every_rate_takes_its_goal(self):
        numbers = list(range(11, 101))
        chosen = T.choose_all(numbers, {n: every_rate() for n in numbers}, None)
        for n, rate in zip(numbers, self.rates(chosen, numbers)):
            self.assertAlmostEqual(rate, T.goal(n), delta=T.RATE_STEP, msg="level %d" % n)

    def test_neighbours_meet_a_level_won_at_its_hardest_setting(self):
        # Level 50 is won whatever it is given; alone, its neighbours would
        # sit at their goal, about 0.23 below it.
        numbers = list(range(45, 56))
        options = {n: every_rate() for n in numbers}
        options[50] = [option(1.0)]
        chosen = T.choose_all(numbers, options, None)
        rates = self.rates(chosen, numbers)
        self.assertEqual(chosen[50][3], 1.0)
        for a, b in zip(rates, rates[1:]):
            self.assertLessEqual(abs(a - b), T.MAX_JUMP + T.RATE_STEP, rates)
        # Far from it the goal is kept.
        self.assertAlmostEqual(rates[0], T.goal(45), delta=0.05)

    def test_a_setting_the_expert_fails_is_taken_only_when_nothing_else_is_left(self):
        numbers = [60, 61]
        options = {60: [option(T.goal(60), own=1.05), option(T.goal(60) + 0.1)], 61: every_rate()}
        chosen = T.choose_all(numbers, options, None)
        self.assertAlmostEqual(chosen[60][3], T.goal(60) + 0.1)
        options[60] = [option(T.goal(60), own=1.05)]
        self.assertAlmostEqual(T.choose_all(numbers, options, None)[60][3], T.goal(60))

    def test_the_level_before_the_first_counts(self):
        # A kept level won always before the first tuned one pulls it up.
        chosen = T.choose_all([11], {11: every_rate()}, 1.0)
        self.assertGreaterEqual(chosen[11][3], 1.0 - T.MAX_JUMP - T.RATE_STEP)


class WinRate(unittest.TestCase):
    def test_fewer_tries_count_the_score_after_that_many_shots(self):
        runs = [{"scoreByShot": [20, 40, 40, 60]}, {"scoreByShot": [0, 20]}, {"scoreByShot": []}]
        self.assertAlmostEqual(T.win_rate(runs, 2, 40), 1 / 3.0)
        self.assertAlmostEqual(T.win_rate(runs, 4, 60), 1 / 3.0)
        # A run that stopped sooner keeps its final score for more tries.
        self.assertAlmostEqual(T.win_rate(runs, 6, 20), 2 / 3.0)
        self.assertEqual(T.win_rate(runs, 1, 25), 0.0)


if __name__ == "__main__":
    unittest.main()
