#!/usr/bin/python3
"""Checks of the bench's statistics: /usr/bin/python3 bench/startup/test_stats.py (under a second)."""

import random
import statistics
import unittest

import stats


class MedianRanks(unittest.TestCase):
    def test_ranks_match_the_binomial_tables(self):
        # n: (k, n + 1 - k, coverage), from the exact Binomial(n, 1/2) distribution.
        cases = {
            6: (1, 6, 0.96875),
            10: (2, 9, 0.978515625),
            15: (4, 12, 0.96484375),
            20: (6, 15, 0.9586105346679688),
            25: (8, 18, 0.9567147493362427),
        }
        for n, (low, high, coverage) in cases.items():
            with self.subTest(n=n):
                found = stats.median_ranks(n)
                self.assertEqual(found[:2], (low, high))
                self.assertAlmostEqual(found[2], coverage, places=12)

    def test_too_few_figures_give_no_interval(self):
        for n in range(0, 6):
            with self.subTest(n=n):
                self.assertIsNone(stats.median_ranks(n))
        summary = stats.summarise([3.0, 1.0, 2.0])
        self.assertEqual((summary.median, summary.low, summary.high), (2.0, None, None))
        self.assertFalse(summary.has_interval)

    def test_the_interval_is_read_from_the_sorted_figures(self):
        figures = [float(v) for v in range(1, 16)]
        random.Random(7).shuffle(figures)
        summary = stats.summarise(figures)
        self.assertEqual((summary.median, summary.low, summary.high, summary.n), (8.0, 4.0, 12.0, 15))

    def test_coverage_holds_on_noisy_rounds(self):
        # Rounds share a machine load that changes from round to round (log-normal, up to about ±40 %),
        # each run adds noise of its own; ours costs 0.9 of the floor. The paired interval must hold 0.9
        # in at least 95 % of benches (exactly 96.5 % for 15 rounds; an interval one rank off holds it in
        # 93.7 %, far enough below with this many trials).
        rng = random.Random(20251)
        trials, held = 10000, 0
        for _ in range(trials):
            load = [rng.lognormvariate(0, 0.2) for _ in range(15)]
            floor = [800 * l * rng.lognormvariate(0, 0.05) for l in load]
            ours = [720 * l * rng.lognormvariate(0, 0.05) for l in load]
            summary = stats.paired_summary(ours, floor)
            held += summary.low <= 0.9 <= summary.high
        self.assertGreaterEqual(held / trials, 0.955)
        self.assertLessEqual(held / trials, 0.975)


class PairedRatios(unittest.TestCase):
    def test_ratios_are_taken_within_each_round(self):
        # A busy second round slows both; pairing cancels it, a ratio of medians does not.
        floor = [800.0, 1600.0, 820.0]
        ours = [720.0, 1440.0, 1000.0]
        self.assertEqual(stats.paired_ratios(ours, floor), [0.9, 0.9, 1000.0 / 820.0])
        self.assertAlmostEqual(stats.paired_summary(ours, floor).median, 0.9)
        self.assertNotAlmostEqual(statistics.median(ours) / statistics.median(floor), 0.9)

    def test_rounds_that_do_not_pair_are_refused(self):
        with self.assertRaises(ValueError):
            stats.paired_ratios([1.0, 2.0], [1.0])
        with self.assertRaises(ValueError):
            stats.paired_ratios([1.0], [0.0])
        with self.assertRaises(ValueError):
            stats.summarise([])


if __name__ == "__main__":
    unittest.main()
