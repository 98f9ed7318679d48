#!/usr/bin/python3
"""A lever on the learner's link, measured: variants of a contender started as the bench starts them
(cold, then warm on the profile the cold start left), in interleaved rounds, each variant paired per round
with the first one.

    /usr/bin/python3 bench/startup/link_levers.py [--rounds 10] [--profile slow] \\
        "before=build/bench/qorvelan_desktop" "after=build/bench-lever/qorvelan_desktop"

A variant is NAME=COMMAND; {home} in the command is the start's home folder (its profile for the floor:
--profile {home}/profile), {url} the service's address. Every start has its own HOME and XDG folders
there, as in the bench. Prints each variant's medians and its ratio to the first variant with the 95 %
interval: exec -> first paint, exec -> first connection, exec -> the document's request at the site.
"""

import argparse
import statistics
from pathlib import Path

import link_model
import link_runs
import run
import stats

FIGURES = (("paint_ms", "first paint"), ("ask_ms", "first connection"), ("document_ms", "document at the site"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--profile", choices=list(link_model.PROFILES), default="slow")
    parser.add_argument("variants", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()
    url = f"http://localhost:{run.PORT}/"
    programs = {}
    for variant in args.variants:
        name, _, command = variant.partition("=")
        if not command:
            parser.error(f"{variant!r} is not NAME=COMMAND")
        words = command.split()
        if "/" in words[0]:
            words[0] = str(Path(words[0]).resolve())  # started in its home folder
        programs[name] = lambda home, words=words: [w.format(home=home, url=url) for w in words]

    machine = run.Machine()
    try:
        with machine.shaped_link(link_model.PROFILES[args.profile]) as relay:
            found = link_runs.link_rounds(machine, relay, programs, args.rounds, run.rotated)
    finally:
        machine.stop()

    first = next(iter(programs))
    print(f"\nlink {args.profile}, {args.rounds} rounds; ratios to {first}, paired per round, with the 95 % interval")
    for start in link_runs.STARTS:
        for key, what in FIGURES:
            base = [f[key] for f in found[first][start]]
            line = f"{start} {what:22} {first} {statistics.median(base):6.0f} ms"
            for name in list(programs)[1:]:
                other = [f[key] for f in found[name][start]]
                summary = stats.paired_summary(other, base)
                spread = f"{summary.low:.2f}–{summary.high:.2f}" if summary.has_interval else "–"
                line += f" | {name} {statistics.median(other):6.0f} ms, × {summary.median:.2f} ({spread})"
            print(line)


if __name__ == "__main__":
    main()
