#!/usr/bin/env python3
"""Sweeps seeds and outline aspect ratios over a design with the fplan module
and plots each run's dead space and wire length to a PNG.

    PYTHONPATH=build/python python3 examples/sweep.py DESIGN OUT.png [--seeds 5] [--effort 3]
"""
import argparse
import sys

import fplan


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("design", help="module file or Bookshelf base")
    p.add_argument("png", help="picture to write")
    p.add_argument("--seeds", type=int, default=5, help="seeds per aspect ratio (default 5)")
    p.add_argument("--effort", type=int, default=3, help="run length (default 3)")
    p.add_argument("--whitespace", type=float, default=15, help="outline whitespace in percent (default 15)")
    p.add_argument("--aspects", type=float, nargs="+", default=[1, 1.5, 2, 3], help="outline aspect ratios")
    p.add_argument("--jobs", type=int, default=2, help="runs at once (default 2)")
    a = p.parse_args()

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    try:
        design = fplan.read(a.design)
    except fplan.Error as e:
        sys.exit(f"sweep: {e}")
    fig, (dead_ax, wire_ax) = plt.subplots(1, 2, figsize=(10, 4))
    for aspect in a.aspects:
        r = fplan.place(design, mode="wire", seed=1, effort=a.effort, runs=a.seeds, jobs=a.jobs, aspect=aspect,
                        whitespace=a.whitespace)
        fits = [run.fits_outline for run in r.runs]
        xs = [aspect] * len(r.runs)
        colours = ["tab:blue" if f else "tab:red" for f in fits]
        dead_ax.scatter(xs, [run.dead_space for run in r.runs], c=colours, s=18)
        wire_ax.scatter(xs, [run.wire for run in r.runs], c=colours, s=18)
        print(f"aspect {aspect:g}: {sum(fits)} of {len(fits)} runs fit, best dead space {r.dead_space:.2f} %, "
              f"wire {r.wire}")
    dead_ax.set(xlabel="outline aspect (height / width)", ylabel="dead space (%)")
    wire_ax.set(xlabel="outline aspect (height / width)", ylabel="wire length")
    fig.suptitle(f"{design.source}: {a.seeds} seeds per aspect, whitespace {a.whitespace:g} %, "
                 "red: outline missed")
    fig.tight_layout()
    fig.savefig(a.png, dpi=100)


if __name__ == "__main__":
    main()
