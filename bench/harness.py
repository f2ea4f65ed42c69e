#!/usr/bin/env python3
"""Runs morvane and/or quenlix over module files and tabulates the results.

Each run happens in a fresh temporary directory on a copy of the module
file: morvane writes its trace file "debug" into the working directory and
quenlix appends FILE_final.res / FILE_final.out next to the module file, so
nothing is written beside the originals. Runs are strictly sequential.

For every run the harness records the final area, the dead space against the
summed module areas, the wire length (quenlix), user CPU seconds of the child
(wait4), wall seconds and, for morvane, the number of moves and moves per user
second. It writes one CSV row per run and a Markdown table with the median and
the best over the repetitions of each (file, program, mode, times).

    bench/harness.py --programs morvane --runs 3 ../shared/benchmarks/mcnc/*.yal
    bench/harness.py --programs morvane,quenlix --modes a,w --times 5,10 --plot FILE...
"""

import argparse
import csv
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from placement_check import Design

REPO = Path(__file__).resolve().parent.parent
PROGRAMS = ("morvane", "quenlix")
MORVANE_DEFAULT_TIMES = 10
QUENLIX_DEFAULT_TIMES = 10
# quenlix's defaults for the positions before the two targets; they must be
# spelt out when the targets are given.
QUENLIX_HILL_CLIMB_STAGE = 4
QUENLIX_AVG_RATIO = 150
# Targets every result meets, so that quenlix writes its rectangle file.
QUENLIX_TARGET_ANY = 2147483647
COMPLETED = 1  # exit status of a completed run


def find_build(arg):
    if arg:
        return Path(arg).resolve()
    for name in ("build",):
        if (REPO / name / "morvane").exists():
            return REPO / name
    return REPO / "build"


def find_plot_tool(build):
    for p in (build / "plot" / "fplan-plot", build / "fplan-plot", build / "tools" / "fplan-plot"):
        if p.is_file() and os.access(p, os.X_OK):
            return p
    return None


def run_child(argv, cwd, stdout_path, timeout):
    """Runs argv in cwd with standard output to a file. Returns (exit status,
    user seconds, wall seconds); status -signal when killed."""
    with open(stdout_path, "wb") as out:
        start = time.monotonic()
        proc = subprocess.Popen(argv, cwd=cwd, stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        timer = threading.Timer(timeout, proc.kill)
        timer.start()
        try:
            _, status, usage = os.wait4(proc.pid, 0)
        finally:
            timer.cancel()
        wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    proc.returncode = code  # already reaped; keeps Popen from waiting again
    return code, usage.ru_utime, wall


def parse_morvane(stdout_path):
    moves = modules = 0
    area = None
    with open(stdout_path, errors="replace") as f:
        for line in f:
            if line.startswith("cost="):
                moves += 1
            elif line.startswith("Module: "):
                modules += 1
            elif line.startswith("Best Area="):
                area = int(line[len("Best Area="):])
    return area, moves, max(modules - 1, 0)  # the listing ends with the parent record


def parse_quenlix(stdout_path):
    area = wire = None
    with open(stdout_path, errors="replace") as f:
        for line in f:
            if line.startswith("Area="):
                area = int(line[5:])
            elif line.startswith("Wire="):
                wire = int(line[5:])
    return area, wire


class Quenlix_Clock:
    """quenlix seeds its generator with the calendar time in whole seconds:
    two runs started in the same second make the same run."""

    def __init__(self):
        self.last = None

    def wait_for_new_second(self):
        while self.last is not None and int(time.time()) == self.last:
            time.sleep(0.02)
        self.last = int(time.time())


def one_run(job, build, args, clock, keep_dir):
    """Makes one run; returns its CSV row and the files worth keeping."""
    src = Path(job["file"])
    tmp = Path(tempfile.mkdtemp(prefix="fplan-bench-"))
    try:
        local = tmp / src.name
        shutil.copyfile(src, local)
        stdout_path = tmp / "stdout.txt"
        program, mode, times = job["program"], job["mode"], job["times"]
        if program == "morvane":
            argv = [str(build / "morvane"), src.name] + ([str(times)] if job["times_given"] else [])
        else:
            argv = [str(build / "quenlix"), src.name, mode]
            if job["times_given"] or args.plot:
                argv.append(str(times))
            if args.plot:
                argv += [str(QUENLIX_HILL_CLIMB_STAGE), str(QUENLIX_AVG_RATIO), str(QUENLIX_TARGET_ANY),
                         str(QUENLIX_TARGET_ANY)]
            clock.wait_for_new_second()
        status, user, wall = run_child(argv, tmp, stdout_path, args.timeout)

        row = {"file": src.name, "program": program, "mode": mode, "times": times, "run": job["run"],
               "status": status, "area": "", "total_area": job["total_area"], "dead_space_pct": "", "wire": "",
               "user_s": f"{user:.3f}", "wall_s": f"{wall:.3f}", "moves": "", "moves_per_s": ""}
        kept = {}
        if program == "morvane":
            area, moves, modules = parse_morvane(stdout_path)
            walk = modules * times  # the sampling walk's moves print no line
            row["moves"] = moves + walk
            if user > 0:
                row["moves_per_s"] = f"{(moves + walk) / user:.0f}"
            if area is not None:
                kept["report"] = keep_dir / f"{job['key']}.run{job['run']}.txt"
                shutil.copyfile(stdout_path, kept["report"])
        else:
            area, wire = parse_quenlix(stdout_path)
            row["wire"] = "" if wire is None else wire
            rect = tmp / (src.name + "_final.out")
            if rect.exists():
                kept["rect"] = keep_dir / f"{job['key']}.run{job['run']}.out"
                shutil.copyfile(rect, kept["rect"])
        if area is not None:
            row["area"] = area
            if area > 0:
                row["dead_space_pct"] = f"{100.0 * (area - job['total_area']) / area:.2f}"
        return row, kept
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def fmt(x, digits=0):
    if x is None or x == "":
        return ""
    return f"{x:,.{digits}f}" if isinstance(x, float) else f"{x:,}"


def summarize(rows):
    groups = {}
    for r in rows:
        groups.setdefault((r["file"], r["program"], r["mode"], r["times"]), []).append(r)
    out = []
    for (file, program, mode, times), rs in groups.items():
        ok = [r for r in rs if r["status"] == COMPLETED and r["area"] != ""]
        s = {"file": file, "program": program, "mode": mode, "times": times, "runs": f"{len(ok)}/{len(rs)}"}
        if ok:
            med = lambda key: statistics.median(float(r[key]) for r in ok if r[key] != "")
            areas = [int(r["area"]) for r in ok]
            best = min(ok, key=lambda r: int(r["area"]))
            s.update(area_median=statistics.median(areas), area_best=min(areas),
                     dead_median=med("dead_space_pct"), dead_best=float(best["dead_space_pct"]),
                     user_median=med("user_s"), wall_median=med("wall_s"))
            if any(r["wire"] != "" for r in ok):
                s.update(wire_median=med("wire"), wire_best=best["wire"])
            if any(r["moves_per_s"] != "" for r in ok):
                s.update(moves_median=med("moves"), rate_median=med("moves_per_s"))
            s["best_run"] = best["run"]
        out.append(s)
    return out


def markdown(summary, runs):
    head = ["file", "program", "mode", "times", "runs", "area median", "area best", "dead % median", "dead % best",
            "wire median", "wire best", "user s median", "wall s median", "moves", "moves/s median"]
    lines = [f"Median and best over {runs} run(s) of each row; dead space = (area - module area) / area.", "",
             "| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for s in summary:
        cells = [s["file"], s["program"], s["mode"], str(s["times"]), s["runs"],
                 fmt(s.get("area_median")), fmt(s.get("area_best")), fmt(s.get("dead_median"), 2),
                 fmt(s.get("dead_best"), 2), fmt(s.get("wire_median")), fmt(s.get("wire_best")),
                 fmt(s.get("user_median"), 3), fmt(s.get("wall_median"), 3), fmt(s.get("moves_median")),
                 fmt(s.get("rate_median"))]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n"


def plot_best(tool, summary, kept, files, out_dir):
    for s in summary:
        if "best_run" not in s:
            continue
        key = (s["file"], s["program"], s["mode"], s["times"], s["best_run"])
        files_kept = kept.get(key, {})
        svg = out_dir / f"{Path(s['file']).stem}.{s['program']}.{s['mode']}.t{s['times']}.svg"
        if "report" in files_kept:
            argv = [str(tool), str(files[s["file"]]), "--report", str(files_kept["report"]), "-o", str(svg)]
        elif "rect" in files_kept:
            argv = [str(tool), str(files[s["file"]]), "--rect", str(files_kept["rect"]), "-o", str(svg)]
        else:
            continue
        done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            print(f"harness: fplan-plot failed for {s['file']} ({s['program']}): {done.stderr.strip()}",
                  file=sys.stderr)


def comma_list(text):
    return [w for w in text.split(",") if w]


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    p.add_argument("files", nargs="+", type=Path, help="module files (YAL)")
    p.add_argument("--programs", type=comma_list, default=["morvane"], help="morvane,quenlix (default morvane)")
    p.add_argument("--runs", "-R", type=int, default=3, help="repetitions of each configuration (default 3)")
    p.add_argument("--modes", type=comma_list, default=["a"], help="quenlix cost modes, of a,w,s (default a)")
    p.add_argument("--times", type=comma_list, default=[],
                   help="values of the times parameter (default: the programs' own default, 10)")
    p.add_argument("--build", help="build directory holding morvane and quenlix (default build)")
    p.add_argument("--out", type=Path, default=Path("bench-results"), help="output directory (default bench-results)")
    p.add_argument("--timeout", type=float, default=3600, help="seconds before a run is killed (default 3600)")
    p.add_argument("--plot", action="store_true",
                   help="draw each best placement as SVG with fplan-plot, when the build has it")
    args = p.parse_args(argv)
    for prog in args.programs:
        if prog not in PROGRAMS:
            p.error(f"unknown program {prog!r}")
    for mode in args.modes:
        if mode not in ("a", "w", "s"):
            p.error(f"unknown quenlix mode {mode!r}")
    if args.runs < 1:
        p.error("--runs must be at least 1")
    try:
        args.times = [int(t) for t in args.times]
    except ValueError:
        p.error("--times takes integers")
    return args


def main(argv):
    args = parse_args(argv)
    build = find_build(args.build)
    for prog in args.programs:
        if not (build / prog).exists():
            sys.exit(f"harness: {build / prog} not found; build it or pass --build")
    files = {}
    for f in args.files:
        if not f.is_file():
            sys.exit(f"harness: no module file {f}")
        if f.name in files:
            sys.exit(f"harness: two module files named {f.name}; results are keyed by name")
        files[f.name] = f.resolve()
    args.out = args.out.resolve()
    args.out.mkdir(parents=True, exist_ok=True)
    keep_dir = args.out / "runs"
    keep_dir.mkdir(exist_ok=True)

    jobs = []
    for name, path in files.items():
        total = Design(path).module_area
        for prog in args.programs:
            default_times = MORVANE_DEFAULT_TIMES if prog == "morvane" else QUENLIX_DEFAULT_TIMES
            for mode in (args.modes if prog == "quenlix" else ["-"]):
                for times in (args.times or [default_times]):
                    key = f"{Path(name).stem}.{prog}.{mode}.t{times}"
                    for run in range(1, args.runs + 1):
                        jobs.append({"file": str(path), "program": prog, "mode": mode, "times": times,
                                     "times_given": bool(args.times), "run": run, "total_area": total, "key": key})

    clock = Quenlix_Clock()
    rows, kept = [], {}
    for i, job in enumerate(jobs, 1):
        row, files_kept = one_run(job, build, args, clock, keep_dir)
        rows.append(row)
        kept[(row["file"], row["program"], row["mode"], row["times"], row["run"])] = files_kept
        print(f"[{i}/{len(jobs)}] {row['file']} {row['program']} mode={row['mode']} times={row['times']} "
              f"run={row['run']}: status={row['status']} area={row['area']} user={row['user_s']}s "
              f"wall={row['wall_s']}s", file=sys.stderr, flush=True)

    with open(args.out / "runs.csv", "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0].keys()))
        w.writeheader()
        w.writerows(rows)
    summary = summarize(rows)
    table = markdown(summary, args.runs)
    (args.out / "summary.md").write_text(table)
    print(table, end="")

    if args.plot:
        tool = find_plot_tool(build)
        if tool is not None:
            plot_best(tool, summary, kept, files, args.out)
    failed = sum(1 for r in rows if r["status"] != COMPLETED)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
