"""Figures that hold on a noisy machine: per-round ratios and distribution-free intervals for medians.

The bench runs every contender once per round, one after another, so a round's figures share the load the
machine carried at that moment. A ratio taken within a round (ours ÷ floor) cancels most of that shared
load; the ratio of two medians does not. The interval for a median comes from order statistics: with n
independent figures, the true median lies between the k-th smallest and the k-th largest with probability
1 - 2·P(B < k), B ~ Binomial(n, 1/2), whatever the figures' distribution. Exact, and no random resampling,
so two reports of the same figures agree.
"""

import math
import statistics
from fractions import Fraction
from typing import NamedTuple, Optional, Sequence

CONFIDENCE = Fraction(95, 100)


class Summary(NamedTuple):
    """A median with its interval; low and high are None when too few figures give the confidence asked."""

    median: float
    low: Optional[float]
    high: Optional[float]
    n: int
    coverage: Optional[float]  # the interval's exact coverage (at least the confidence asked)

    @property
    def has_interval(self):
        return self.low is not None


def median_ranks(n, confidence=CONFIDENCE):
    """(k, n + 1 - k, coverage): the 1-based ranks of the narrowest symmetric pair of order statistics
    that holds the median with at least `confidence`, or None when even the smallest and largest of n do
    not (n < 6 for 95 %)."""
    found = None
    below = 0  # 2**n · P(B <= k - 1)
    for k in range(1, n // 2 + 1):
        below += math.comb(n, k - 1)
        coverage = 1 - Fraction(2 * below, 2 ** n)
        if coverage < confidence:
            break
        found = (k, n + 1 - k, float(coverage))
    return found


def summarise(values: Sequence[float], confidence=CONFIDENCE) -> Summary:
    """The median of `values` and its distribution-free interval."""
    if not values:
        raise ValueError("no figures to summarise")
    ordered = sorted(values)
    ranks = median_ranks(len(ordered), confidence)
    if ranks is None:
        return Summary(statistics.median(ordered), None, None, len(ordered), None)
    k, k_high, coverage = ranks
    return Summary(statistics.median(ordered), ordered[k - 1], ordered[k_high - 1], len(ordered), coverage)


def paired_ratios(numerators: Sequence[float], denominators: Sequence[float]):
    """numerators[i] ÷ denominators[i] for each round i; both lists must hold the same rounds."""
    if len(numerators) != len(denominators):
        raise ValueError(f"{len(numerators)} figures against {len(denominators)}: the rounds do not pair")
    if any(d <= 0 for d in denominators):
        raise ValueError("a figure to divide by is not positive")
    return [n / d for n, d in zip(numerators, denominators)]


def paired_summary(numerators, denominators, confidence=CONFIDENCE) -> Summary:
    """The median of the per-round ratios with its interval."""
    return summarise(paired_ratios(numerators, denominators), confidence)
