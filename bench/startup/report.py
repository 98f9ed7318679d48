"""The bench's tables (markdown) and chart (gnuplot) from the figures bench/startup/run.py gathered."""

import os
import platform
import shutil
import statistics
import subprocess
import time
from typing import NamedTuple

import link_model
import service_site
import stats

LIMIT = "engine's own limit"
CHROMIUM = "chromium --app"


class Run(NamedTuple):
    rounds: int
    limit_switches: list
    load_before: tuple  # os.getloadavg() as the bench began and ended
    load_after: tuple
    lesson_steps: int
    link_rounds: int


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
    lines.append("")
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


def link_section(link, run, service):
    """First paint over each link profile, cold and warm: the tables, and the rows the chart draws
    ({profile: [(name, cold ms, warm ms)]}, each a median with its interval)."""
    if not link:
        return "", {}
    kilobytes = service.weight() / 1000
    lines = [
        f"First paint of the service page on a learner's link: {run.link_rounds} interleaved rounds; in each, "
        "every contender starts on an empty profile (cold), is closed as the learner closes it, and starts "
        "again on the profile that start left (warm: its cookies and HTTP cache). Exec → the page's first "
        "contentful paint as the engine reports it (`PerformanceObserver` 'paint'). Load average (1/5/15 min) "
        f"{load_text(run.load_before)} at the start of the bench, {load_text(run.load_after)} at the end.",
        "",
        f"The page: a document, a style sheet, a deferred script and five pictures, {kilobytes:.0f} kB over the "
        f"wire (text gzip-compressed); the document `Cache-Control: {service_site.DOCUMENT_CACHE}` with `ETag` "
        f"and `Last-Modified`, the assets under versioned names with `{service_site.ASSET_CACHE}`; the first "
        "visit sets a sign-in cookie. The link (`bench/startup/link_model.py`): per start one round trip for the "
        "name lookup; per connection two before its first request (TCP, TLS 1.3) and half of one each way per "
        "exchange; one line per direction shared by all connections; each connection's slow start from 10 "
        "segments. The floor and the engine's own limit keep their profile as the program does "
        "(`bench_floor --profile`), chromium in its `--user-data-dir`.",
        "",
    ]
    rows = {}
    for profile_name, results in link.items():
        profile = link_model.PROFILES[profile_name]
        floor = results["floor"]
        lines += [f"Link \"{profile_name}\", {profile.what}: {profile.rtt * 1000:.0f} ms round trip, "
                  f"{profile.down_bits / 1e6:g} Mbit/s down, {profile.up_bits / 1e6:g} Mbit/s up.", "",
                  "| program | cold: exec → first paint (ms) | × floor | 95 % interval | warm (ms) | × floor "
                  "| 95 % interval | warm ÷ cold | 95 % interval |",
                  "|---|---:|---:|:---:|---:|---:|:---:|---:|:---:|"]
        rows[profile_name] = []
        for name, starts in results.items():
            cold, warm = _paints(starts["cold"]), _paints(starts["warm"])
            cold_ratio = stats.paired_summary(cold, _paints(floor["cold"]))
            warm_ratio = stats.paired_summary(warm, _paints(floor["warm"]))
            warm_cold = stats.paired_summary(warm, cold)
            reference = name == "floor"
            lines.append(
                f"| {name} | {statistics.median(cold):.0f} | {ratio(cold_ratio)} "
                f"| {'–' if reference else interval(cold_ratio)} | {statistics.median(warm):.0f} | {ratio(warm_ratio)} "
                f"| {'–' if reference else interval(warm_ratio)} | {ratio(warm_cold)} | {interval(warm_cold)} |")
            rows[profile_name].append((name, stats.summarise(cold), stats.summarise(warm)))
        if "ours" in results:
            lines += ["", "| ours against (median of the per-round ratios) | cold | 95 % interval | warm "
                      "| 95 % interval |", "|---|---:|:---:|---:|:---:|"]
            for other in (LIMIT, CHROMIUM):
                if other in results:
                    cold = stats.paired_summary(_paints(results["ours"]["cold"]), _paints(results[other]["cold"]))
                    warm = stats.paired_summary(_paints(results["ours"]["warm"]), _paints(results[other]["warm"]))
                    lines.append(f"| ours ÷ {other} | {ratio(cold)} | {interval(cold)} | {ratio(warm)} "
                                 f"| {interval(warm)} |")
        lines += ["", "What each start asked over the link (medians per start): exec → its first connection; the "
                  "connections it opened; responses with a body (fetched), conditional requests answered 304 "
                  "(revalidated), and the bytes of the bodies.", "",
                  "| program | cold: first connection (ms) | connections | fetched | revalidated | kB "
                  "| warm: first connection (ms) | connections | fetched | revalidated | kB "
                  "| warm starts that sent the sign-in cookie |",
                  "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:---:|"]
        for name, starts in results.items():
            cells = []
            for start in ("cold", "warm"):
                figures = starts[start]
                cells += [f"{_median(figures, 'ask_ms'):.0f}", f"{_median(figures, 'connections'):g}",
                          f"{_median(figures, 'fetched'):g}", f"{_median(figures, 'revalidated'):g}",
                          f"{_median(figures, 'kilobytes'):.0f}"]
            sent = sum(1 for f in starts["warm"] if f["cookie"])
            lines.append(f"| {name} | {' | '.join(cells)} | {sent} of {len(starts['warm'])} |")
        lines.append("")
    return "\n".join(lines), rows


def _paints(figures):
    return [f["paint_ms"] for f in figures]


def _median(figures, key):
    return statistics.median(f[key] for f in figures)


def versions_line():
    return "Versions: " + ", ".join(f"{k} {v}" for k, v in versions().items()) + "."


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


ROW_HEIGHT = 560


def chart(chart_rows, link_rows, path):
    """The start-up row (× the floor; ours × the engine's own limit) above the link row (exec → first
    paint in ms, cold and warm, one panel per link profile); a part that did not run has no row."""
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        return "gnuplot not installed: no chart"
    rows, overhead = chart_rows
    row_count = bool(rows) + bool(link_rows)
    if row_count == 0:
        return "no figures: no chart"
    data_files = []

    def data(name, text):
        file = path.with_name(f"{path.stem}-{name}.dat")
        file.write_text(text)
        data_files.append(file)
        return file

    height = 1 / row_count
    script = f"""
set terminal pngcairo size 1100,{ROW_HEIGHT * row_count} font ",11"
set output "{path}"
set multiplot
set style data histograms
set style histogram errorbars gap 1 lw 1.5
set style fill solid 0.8 border -1
set grid ytics
set key top left
"""
    if rows:
        ratios = data("floor", "".join(f'"{name}" {_bounds(ms)} {_bounds(pss)}\n' for name, ms, pss in rows))
        width = 0.72 if overhead else 1.0
        script += f"""
set origin 0,{1 - height}
set size {width},{height}
set title "× the floor (engine alone): median of per-round ratios, bars to the 95 % interval; lower is better"
set yrange [0:*]
set xrange [*:*]
set xtics rotate by -25 left  # the longer names would overlap their neighbours
set arrow 1 from graph 0, first 1 to graph 1, first 1 nohead dt 2 lw 2 lc rgb "black"
plot "{ratios}" using 2:3:4:xtic(1) title "start-up" lc rgb "#3a7bd5", \\
     "" using 5:6:7 title "PSS" lc rgb "#e08a1e"
"""
        if overhead:
            limit = data("limit", "".join(f'"{name}" {_bounds(summary)}\n' for name, summary in overhead))
            script += f"""
set origin {width},{1 - height}
set size {1 - width},{height}
set title "ours × the {LIMIT}"
set xtics norotate
set xrange [-0.6:{len(overhead) - 0.4}]
set yrange [*<0.9:1.1<*]
set arrow 1 from graph 0, first 1 to graph 1, first 1 nohead dt 2 lw 2 lc rgb "black"
plot "{limit}" using 0:2:3:4:xtic(1) with yerrorbars pt 7 ps 1.5 lw 2 lc rgb "#2e7d32" notitle
"""
    for index, (profile_name, profile_rows) in enumerate(link_rows.items()):
        profile = link_model.PROFILES[profile_name]
        file = data(f"link-{profile_name}",
                    "".join(f'"{name}" {_bounds(cold)} {_bounds(warm)}\n' for name, cold, warm in profile_rows))
        share = 1 / len(link_rows)
        script += f"""
set origin {index * share},0
set size {share},{height}
set title "link {profile_name} ({profile.rtt * 1000:.0f} ms, {profile.down_bits / 1e6:g} Mbit/s): exec → first paint, ms\\n(median, bars to the 95 % interval; lower is better)"
set yrange [0:*]
set xrange [*:*]
set xtics rotate by -25 left
unset arrow 1
plot "{file}" using 2:3:4:xtic(1) title "cold" lc rgb "#6a1b9a", \\
     "" using 5:6:7 title "warm" lc rgb "#00897b"
"""
    script += "unset multiplot\n"
    result = subprocess.run([gnuplot], input=script, capture_output=True, text=True)
    for file in data_files:
        file.unlink()
    return result.stderr.strip() or f"chart: {path}"
