"""The bench's tables (markdown) and chart (gnuplot) from the figures bench/startup/run.py gathered."""

import os
import platform
import shutil
import statistics
import subprocess
import time
from typing import NamedTuple

import stats

LIMIT = "engine's own limit"


class Run(NamedTuple):
    rounds: int
    limit_switches: list
    load_before: tuple  # os.getloadavg() as the bench began and ended
    load_after: tuple
    lesson_steps: int


def ratio(summary):
    return f"{summary.median:.2f}"


def interval(summary, digits=2):
    if not summary.has_interval:
        return "–"
    return f"{summary.low:.{digits}f}–{summary.high:.{digits}f}"


def load_text(load):
    return "/".join(f"{value:.1f}" for value in load)


def startup_section(results, second, run):
    """The start-up and memory table, ours over the engine's own limit, and the second launch; with the
    rows the chart draws."""
    floor = results["floor"]
    lines = [
        f"Start-up and memory, {run.rounds} interleaved rounds under Xvfb, 1200×800 windows; "
        f"{os.cpu_count()} cores ({platform.machine()}), {time.strftime('%Y-%m-%d %H:%M %Z')}; load average "
        f"(1/5/15 min) {load_text(run.load_before)} at the start, {load_text(run.load_after)} at the end.",
        "",
        "Times and memory are medians of the raw figures; × floor is the median of the per-round ratios "
        "(each run divided by the floor's run in the same round), with its 95 % interval "
        f"(order statistics{'' if stats.median_ranks(run.rounds) else '; none below 6 rounds'}).",
        "",
        "| program | start → load event (ms) | × floor | 95 % interval | PSS of process tree (MiB) | × floor "
        "| 95 % interval | processes |",
        "|---|---:|---:|:---:|---:|---:|:---:|---:|",
    ]
    rows = []
    for name, figures in results.items():
        ms = stats.paired_summary(figures["ms"], floor["ms"])
        pss = stats.paired_summary(figures["pss"], floor["pss"])
        reference = name == "floor"
        lines.append(
            f"| {name} | {statistics.median(figures['ms']):.0f} | {ratio(ms)} | {'–' if reference else interval(ms)} "
            f"| {statistics.median(figures['pss']) / 1024:.1f} | {ratio(pss)} | {'–' if reference else interval(pss)} "
            f"| {statistics.median(figures['procs']):g} |")
        rows.append((name, ms, pss))
    lines.append("")
    lines.append(f"The {LIMIT}: the floor with the program's engine settings on this machine "
                 f"(`bench_floor {' '.join(run.limit_switches)}`).")

    overhead = []
    if "ours" in results and LIMIT in results:
        ours, limit = results["ours"], results[LIMIT]
        ms = stats.paired_summary(ours["ms"], limit["ms"])
        pss = stats.paired_summary(ours["pss"], limit["pss"])
        overhead = [("start-up", ms), ("PSS", pss)]
        lines += ["", f"Ours over the {LIMIT} (median of the per-round ratios):", "",
                  "| ours ÷ engine's own limit | ratio | 95 % interval |", "|---|---:|:---:|",
                  f"| start → load event | {ratio(ms)} | {interval(ms)} |",
                  f"| PSS of process tree | {ratio(pss)} | {interval(pss)} |"]
    if second:
        spread = stats.summarise(second)
        lines += ["", "Second launch: with the program's window running in the background, the program started "
                  "again with the same profile; exec → the running window shown and holding the input focus "
                  "(the hand-over), once per round:", "",
                  "| second launch | median (ms) | 95 % interval (ms) | fastest–slowest (ms) | × floor's start-up "
                  "| 95 % interval |", "|---|---:|:---:|:---:|---:|:---:|"]
        by_floor = stats.paired_summary(second, floor["ms"])
        lines.append(f"| ours | {spread.median:.0f} | {interval(spread, 0)} | {min(second):.0f}–{max(second):.0f} "
                     f"| {ratio(by_floor)} | {interval(by_floor)} |")
    lines += ["", "Versions: " + ", ".join(f"{k} {v}" for k, v in versions().items()) + ".", ""]
    return "\n".join(lines), (rows, overhead)


def lesson_section(lesson, run):
    if not lesson:
        return ""
    runs = len(next(iter(lesson.values())))
    lines = [f"Memory after a long lesson: PSS of the process tree once the first lesson page is on screen, and "
             f"after the window has gone {run.lesson_steps} times between two lesson pages with three pictures "
             f"each (a history entry each time); median of {runs} runs.", "",
             f"| program | first page (MiB) | after {run.lesson_steps} pages (MiB) | × first page "
             f"| runs (× first page) | {run.lesson_steps} pages took (s) |",
             "|---|---:|---:|---:|:---:|---:|"]
    for name, figures in lesson.items():
        growth = stats.paired_ratios([f["after"] for f in figures], [f["first"] for f in figures])
        lines.append(
            f"| {name} | {statistics.median(f['first'] for f in figures) / 1024:.1f} "
            f"| {statistics.median(f['after'] for f in figures) / 1024:.1f} | {statistics.median(growth):.2f} "
            f"| {', '.join(f'{g:.2f}' for g in growth)} | {statistics.median(f['walk_s'] for f in figures):.0f} |")
    return "\n".join(lines) + "\n"


def rtt_section(rtt, runs):
    if not rtt:
        return ""
    first = next(iter(rtt.values()))[0]
    raw = statistics.median(r["median_ms"] for r in rtt["raw engine echo"]) if "raw engine echo" in rtt else None
    lines = [f"Page → host → page round trip, {first['n']} sequential calls per run, median of {runs} runs; "
             f"each run's figure is the median (p95) of its {first['block']}-call block means:", "",
             "| channel | median RTT (µs) | p95 (µs) | × raw engine |", "|---|---:|---:|---:|"]
    for name, figures in rtt.items():
        median = statistics.median(r["median_ms"] for r in figures)
        p95 = statistics.median(r["p95_ms"] for r in figures)
        lines.append(f"| {name} | {median * 1000:.0f} | {p95 * 1000:.0f} | "
                     f"{f'{median / raw:.2f}' if raw else '–'} |")
    return "\n".join(lines) + "\n"


def versions():
    def out(argv):
        try:
            return subprocess.run(argv, capture_output=True, text=True, timeout=30).stdout.strip()
        except OSError:
            return "not installed"
    return {
        "WebKitGTK": out(["pkg-config", "--modversion", "webkit2gtk-4.1"]),
        "GTK": out(["pkg-config", "--modversion", "gtk+-3.0"]),
        "chromium": out(["chromium", "--version"]),
        "pywebview": (out(["dpkg-query", "-W", "-f", "${Version}", "python3-webview"]) or "not installed")
        + " (GTK backend, on the WebKitGTK 4.0 API of the same engine)",
    }


def _bounds(summary):
    """median, low, high: a figure without an interval is drawn without whiskers."""
    if summary.has_interval:
        return f"{summary.median:.4f} {summary.low:.4f} {summary.high:.4f}"
    return f"{summary.median:.4f} {summary.median:.4f} {summary.median:.4f}"


def chart(chart_rows, path):
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        return "gnuplot not installed: no chart"
    rows, overhead = chart_rows
    ratios = path.with_name(path.stem + "-floor.dat")
    ratios.write_text("".join(f'"{name}" {_bounds(ms)} {_bounds(pss)}\n' for name, ms, pss in rows))
    limit = path.with_name(path.stem + "-limit.dat")
    limit.write_text("".join(f'"{name}" {_bounds(summary)}\n' for name, summary in overhead))
    width = 0.72 if overhead else 1.0
    script = f"""
set terminal pngcairo size 1100,560 font ",11"
set output "{path}"
set multiplot
set origin 0,0
set size {width},1
set title "× the floor (engine alone): median of per-round ratios, bars to the 95 % interval; lower is better"
set style data histograms
set style histogram errorbars gap 1 lw 1.5
set style fill solid 0.8 border -1
set yrange [0:*]
set grid ytics
set xtics rotate by -25 left  # the longer names would overlap their neighbours
set key top left
set arrow 1 from graph 0, first 1 to graph 1, first 1 nohead dt 2 lw 2 lc rgb "black"
plot "{ratios}" using 2:3:4:xtic(1) title "start-up" lc rgb "#3a7bd5", \\
     "" using 5:6:7 title "PSS" lc rgb "#e08a1e"
"""
    if overhead:
        script += f"""
set origin {width},0
set size {1 - width},1
set title "ours × the {LIMIT}"
set xtics norotate
set xrange [-0.6:{len(overhead) - 0.4}]
set yrange [*<0.9:1.1<*]
set arrow 1 from graph 0, first 1 to graph 1, first 1 nohead dt 2 lw 2 lc rgb "black"
plot "{limit}" using 0:2:3:4:xtic(1) with yerrorbars pt 7 ps 1.5 lw 2 lc rgb "#2e7d32" notitle
"""
    script += "unset multiplot\n"
    result = subprocess.run([gnuplot], input=script, capture_output=True, text=True)
    ratios.unlink()
    limit.unlink()
    return result.stderr.strip() or f"chart: {path}"
