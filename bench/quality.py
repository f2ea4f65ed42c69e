#!/usr/bin/env python3
"""Quality table of quenlix's search: runs quality_probe (seeded runs of the
search in-process, seeds 1..R) for each file, cost mode and value of times,
and prints a Markdown table of medians and bests.

    bench/quality.py --runs 10 --modes a,w,s --times 10,30 FILE...
    bench/quality.py --runs 10 --modes a --times 1000 ../shared/benchmarks/mcnc/apte.yal

Columns: median and best area, dead space ((area - total module area) /
area) of the median and the best run, median wire length, median user
seconds and median perturbations per user second.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
RUN = re.compile(r"seed (\d+) area (\d+) dead ([0-9.]+)% wire (\d+) user ([0-9.]+) s moves/s (\d+)")


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="+")
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--modes", default="a")
    ap.add_argument("--times", default="10")
    ap.add_argument("--build", default=str(REPO / "build"))
    args = ap.parse_args()
    probe = Path(args.build) / "bench" / "quality_probe"
    if not probe.exists():
        sys.exit(f"{probe} not found: configure with -DFPLAN_BENCH=ON and build quality_probe")
    print("| file | mode | times | runs | area median | area best | dead % median | dead % best "
          "| wire median | user s median | moves/s median |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for f in args.files:
        if not Path(f).exists():
            print(f"{f}: not present, skipped", file=sys.stderr)
            continue
        for mode in args.modes.split(","):
            for times in args.times.split(","):
                out = subprocess.run([str(probe), "--runs", str(args.runs), "--times", times, "--mode", mode, f],
                                     capture_output=True, text=True, check=True).stdout
                runs = [m.groups() for m in RUN.finditer(out)]
                area = [int(r[1]) for r in runs]
                dead = [float(r[2]) for r in runs]
                wire = [int(r[3]) for r in runs]
                user = [float(r[4]) for r in runs]
                rate = [int(r[5]) for r in runs]
                print(f"| {Path(f).stem} | {mode} | {times} | {len(runs)} | {median(area):,.0f} | {min(area):,} "
                      f"| {median(dead):.2f} | {min(dead):.2f} | {median(wire):,.0f} | {median(user):.2f} "
                      f"| {median(rate):,.0f} |", flush=True)


if __name__ == "__main__":
    main()
