#!/usr/bin/env python3
"""Runs from a given placement against runs from scratch.

For every design it makes a start placement with one run of --start-time
seconds (seed --start-seed), then runs `fplan --start START.pl -t T` over
--seeds seeds for each --start-temp, and `fplan -t SCRATCH` over the same
seeds from scratch. Prints one row per set of runs: the start's dead space as
packed, the median, best and worst dead space of the runs, and how many ended
above the start (there should be none). Mode area.

    bench/start_bench.py --fplan build/fplan --seeds 10 --time-limit 5 --scratch 1 \\
        ../shared/benchmarks/mcnc/ami33.yal ../shared/benchmarks/gsrc/n100
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def fplan(a, args, summary):
    done = subprocess.run([a.fplan, "-q", "-j", str(a.jobs), "--json", summary] + args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"fplan {' '.join(args)}: status {done.returncode}: {done.stderr.strip()}")
    return json.load(open(summary))


def row(design, what, start_dead, runs):
    dead = sorted(r["dead_space"] for r in runs)
    worse = sum(1 for d in dead if start_dead is not None and d > start_dead + 1e-9)
    start = f"{start_dead:.2f}" if start_dead is not None else "-"
    print(f"{design:<10} {what:<22} {start:>7} {len(dead):>4} {statistics.median(dead):>8.2f} {dead[0]:>6.2f} "
          f"{dead[-1]:>6.2f} {worse:>5}", flush=True)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("designs", nargs="+", help="module files or Bookshelf bases")
    p.add_argument("--fplan", default="build/fplan")
    p.add_argument("--seeds", type=int, default=10)
    p.add_argument("--start-seed", type=int, default=1000)
    p.add_argument("--start-time", type=float, default=5.0, help="CPU seconds of the run making the start")
    p.add_argument("--time-limit", type=float, default=5.0, help="CPU seconds of each run from the start")
    p.add_argument("--start-temp", type=float, nargs="+", default=[None], help="values to compare (default: fplan's)")
    p.add_argument("--scratch", type=float, default=1.0, help="CPU seconds of the runs from scratch (0: none)")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    a = p.parse_args(argv)

    print(f"{'design':<10} {'runs':<22} {'start%':>7} {'n':>4} {'dead%med':>8} {'best':>6} {'worst':>6} {'worse':>5}")
    with tempfile.TemporaryDirectory() as tmp:
        summary = os.path.join(tmp, "s.json")
        for design in a.designs:
            name = os.path.basename(design).removesuffix(".yal").removesuffix(".blocks")
            base = os.path.join(tmp, name)
            first = fplan(a, ["-s", str(a.start_seed), "-t", str(a.start_time), "-o", base, design], summary)
            row(name, f"start run {a.start_time:g} s", None, first["runs"])
            for temp in a.start_temp:
                args = ["-s", "1", "-n", str(a.seeds), "-t", str(a.time_limit), "--start", base + ".pl", design]
                if temp is not None:
                    args += ["--start-temp", str(temp)]
                j = fplan(a, args, summary)
                label = f"--start -t {a.time_limit:g}" + (f" A={temp:g}" if temp is not None else "")
                row(name, label, j["start"]["dead_space"], j["runs"])
            if a.scratch > 0:
                j = fplan(a, ["-s", "1", "-n", str(a.seeds), "-t", str(a.scratch), design], summary)
                row(name, f"scratch -t {a.scratch:g}", None, j["runs"])


if __name__ == "__main__":
    main(sys.argv[1:])
