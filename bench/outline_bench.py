#!/usr/bin/env python3
"""fplan in fixed outlines on Bookshelf designs, every placement checked.

Runs `fplan -q -s SEED -n 1 -j 1 -t T -m MODE --aspect A --whitespace P
-o BASE --json` for every design, outline, mode, budget and seed (--jobs
runs side by side), then checks each placement independently from the files
fplan wrote and the design's own .blocks/.nets/.pl (bench/bookshelf_check.py:
inside the outline, no overlap, hard sizes, soft areas and aspects,
orientations). A run succeeds when fplan says it fits and the check agrees
and finds nothing wrong.

One row per design and setting: success rate, how far the worst run's chip
reaches beyond the outline (largest of chip width / W - 1 and chip height /
H - 1, 0 when it fits), dead space median (of the chip, the blocks' bounding
box), wire median in both pad models ("given": pads where the design's .pl
puts them; "outline": the pad frame, the bounding box of the terminals on
nets, scaled onto the outline) and as fplan reported it, the worst relative
soft-block area error, CPU seconds per run (fplan's own figure) and the
total. Medians of dead space and wire are over the runs that pass the check,
fitting or not. Problems found go to standard error (status 1).

    bench/outline_bench.py -j 2                         # the five IBM-HB+ circuits
    bench/outline_bench.py --mode wire --aspect 1,2 --whitespace 10,15 -t 5,10 \\
        --seeds 1-3 ../shared/benchmarks/gsrc/n100 ../shared/benchmarks/hbplus
    bench/outline_bench.py --table ...                  # Markdown for docs
"""

import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bookshelf_check  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HBPLUS = os.path.join(REPO, "..", "shared", "benchmarks", "hbplus")
kShownProblems = 5  # per run; the rest are counted
DEFAULT_DESIGNS = [os.path.join(HBPLUS, n) for n in ("ibm01", "ibm02", "ibm03", "ibm04", "ibm06")]


def designs_of(args):
    """Bookshelf bases from the arguments: a BASE (or BASE.blocks), or a
    folder whose every .blocks file is one."""
    out = []
    for a in args or DEFAULT_DESIGNS:
        if os.path.isdir(a):
            out += sorted(os.path.join(a, f[:-7]) for f in os.listdir(a) if f.endswith(".blocks"))
        else:
            base = a[:-7] if a.endswith(".blocks") else a
            if not os.path.isfile(base + ".blocks"):
                raise SystemExit(f"outline_bench: {base}.blocks: no such file")
            out.append(base)
    return out


def one_run(fplan, job, extra, out_dir):
    """Runs one placement; returns its JSON record (and the options), or its
    failure under 'problems'."""
    design, mode, aspect, ws, t, seed = job
    base = os.path.join(out_dir, f"{os.path.basename(design)}-{mode}-a{aspect:g}-w{ws:g}-t{t:g}-s{seed}")
    cmd = [fplan, "-q", "-s", str(seed), "-n", "1", "-j", "1", "-t", f"{t:g}", "-m", mode,
           "--aspect", f"{aspect:g}", "--whitespace", f"{ws:g}", "-o", base, "--json", base + ".json"] + extra + [design]
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode not in (0, 5):  # 5: the outline not met, the placement still written
        return {"problems": [f"fplan ended with status {done.returncode}: {done.stderr.strip()}"], "base": base}
    summary = json.load(open(base + ".json"))
    run = summary["runs"][0]
    run["outline"] = summary["options"]["outline"]
    run["pads"] = summary["options"].get("pads")
    run["base"] = base
    return run


def checked(design, run):
    """The run with its check's problems and figures added."""
    if "problems" in run:
        return run
    ol = run["outline"]
    outline = (ol["width"], ol["height"]) if ol else None
    problems, figures = bookshelf_check.check(design, run["base"], outline)
    if not problems:
        if (figures["width"], figures["height"]) != (run["width"], run["height"]):
            problems.append(f"chip {figures['width']} x {figures['height']}, reported {run['width']} x {run['height']}")
        dead = 100.0 * (1 - design.area / (figures["width"] * figures["height"]))
        if abs(dead - run["dead_space"]) > 1e-6:
            problems.append(f"dead space {run['dead_space']} reported, {dead} recomputed")
        inside = outline is not None and figures["outside"] == 0
        if inside != run["fits_outline"]:
            problems.append(f"fplan says fits {run['fits_outline']}, the check finds {figures['outside']} blocks "
                            "beyond the outline")
        if outline:
            run["overflow"] = max(0.0, figures["width"] / outline[0] - 1, figures["height"] / outline[1] - 1)
    run["problems"] = problems
    run.update(figures)
    return run


def numbers(kind):
    def parse(text):
        try:
            return [kind(w) for w in text.split(",") if w]
        except ValueError:
            raise argparse.ArgumentTypeError(f"expected numbers separated by commas, found {text!r}")
    return parse


def modes(text):
    out = [w for w in text.split(",") if w]
    for m in out:
        if m not in ("area", "wire", "scaled"):
            raise argparse.ArgumentTypeError(f"unknown mode {m!r} (area, wire or scaled)")
    return out


def seed_list(text):
    out = []
    for w in text.split(","):
        lo, _, hi = w.partition("-")
        try:
            out += list(range(int(lo), int(hi or lo) + 1))
        except ValueError:
            raise argparse.ArgumentTypeError(f"expected seeds as 1,2,7 or 1-10, found {text!r}")
    return out


def med(values, digits=0):
    values = list(values)
    return f"{statistics.median(values):,.{digits}f}" if values else "-"


HEAD = ["design", "mode", "aspect", "ws %", "t/s", "runs", "success", "overflow % max", "dead % med", "wire given med",
        "wire outline med", "fplan wire med", "soft area err max", "cpu/run med", "cpu total"]


def row(name, key, runs):
    mode, aspect, ws, t = key
    ok = [r for r in runs if not r["problems"] and r["fits_outline"]]
    legal = [r for r in runs if not r["problems"]]
    return [name, mode, f"{aspect:g}", f"{ws:g}", f"{t:g}", str(len(runs)),
            f"{len(ok)}/{len(runs)} ({100 * len(ok) / len(runs):.0f}%)",
            f"{100 * max((r['overflow'] for r in legal), default=0):.1f}",
            med((r["dead_space"] for r in legal), 2),
            med(r["wire_given"] for r in legal), med(r["wire_outline"] for r in legal),
            med(r["wire"] for r in legal),
            f"{max((r['soft_area_error'] for r in legal), default=0) * 100:.2f}%",
            med((r["cpu_seconds"] for r in runs if "cpu_seconds" in r), 2),
            f"{sum(r.get('cpu_seconds', 0) for r in runs):.1f}"]


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    p.add_argument("designs", nargs="*", help="Bookshelf BASEs or folders of them (default: IBM-HB+ ibm01-04, 06)")
    p.add_argument("--fplan", default=os.path.join(REPO, "build", "fplan"))
    p.add_argument("--aspect", type=numbers(float), default=[1.0], help="outline aspects, height / width (1,2)")
    p.add_argument("--whitespace", type=numbers(float), default=[10.0], help="outline whitespace, percent (10,15)")
    p.add_argument("--mode", type=modes, default=["area", "wire"], help="cost modes (default area,wire)")
    p.add_argument("-t", "--time-limit", type=numbers(float), default=[10.0], help="CPU seconds per run (5,10)")
    p.add_argument("--seeds", type=seed_list, default=[1], help="seeds: 1,2,7 or 1-10 (default 1)")
    p.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1, help="runs at once")
    p.add_argument("--fplan-args", default="", help="more options for every run, e.g. '--pads outline'")
    p.add_argument("--keep", help="folder to keep every run's files in (default: a temporary one)")
    p.add_argument("--table", action="store_true", help="print a Markdown table")
    a = p.parse_args(argv)
    if not os.path.isfile(a.fplan):
        raise SystemExit(f"outline_bench: no fplan at {a.fplan}; build it or pass --fplan")
    designs = designs_of(a.designs)
    extra = a.fplan_args.split()
    settings = [(m, asp, ws, t) for m in a.mode for asp in a.aspect for ws in a.whitespace for t in a.time_limit]
    jobs = [(d, *s, seed) for d in designs for s in settings for seed in a.seeds]

    status = 0
    start = time.monotonic()
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        out_dir = a.keep or tmp
        os.makedirs(out_dir, exist_ok=True)
        parsed = {}
        futures = [pool.submit(one_run, a.fplan, job, extra, out_dir) for job in jobs]
        results = {}
        for job, fut in zip(jobs, futures):
            run = fut.result()
            if job[0] not in parsed:
                parsed[job[0]] = bookshelf_check.Bookshelf_Design(job[0])
            run = checked(parsed[job[0]], run)
            for problem in run["problems"][:kShownProblems]:
                print(f"{os.path.basename(job[0])} {' '.join(map(str, job[1:]))}: {problem}", file=sys.stderr)
            if len(run["problems"]) > kShownProblems:
                print(f"... and {len(run['problems']) - kShownProblems} more", file=sys.stderr)
            if run["problems"]:
                status = 1
            results.setdefault((job[0], job[1:5]), []).append(run)
        wall = time.monotonic() - start

    rows = [row(os.path.basename(d), key, runs) for (d, key), runs in results.items()]
    every = [r for runs in results.values() for r in runs]
    cpu = sum(r.get("cpu_seconds", 0) for r in every)
    success = sum(1 for r in every if not r["problems"] and r["fits_outline"])
    pads = sorted({str(r.get("pads")) for r in every if r.get("pads")})
    total = (f"total: {len(every)} runs, {success} succeeded, {cpu:.1f} CPU s, {wall:.1f} s wall"
             + (f"; fplan's pad model: {', '.join(pads)}" if pads else ""))
    if a.table:
        print("| " + " | ".join(HEAD) + " |")
        print("|" + "---|" * 5 + "---:|" * (len(HEAD) - 5))
        for r in rows:
            print("| " + " | ".join(r) + " |")
        print()
        print(total)
    else:
        widths = [max(len(h), *(len(r[k]) for r in rows)) for k, h in enumerate(HEAD)]
        for r in [HEAD] + rows:
            print("  ".join(c.rjust(w) if k > 1 else c.ljust(w) for k, (c, w) in enumerate(zip(r, widths))))
        print(total)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
