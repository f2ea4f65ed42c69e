#!/usr/bin/env python3
"""Quality of fplan's time-limited runs over seeds.

For every design, mode, time limit and outline aspect (none, or each of
--aspect with --whitespace) it runs `fplan -q -s FIRST -n SEEDS -t T --json`
and prints one row: median and best dead space, median wire, median and
largest CPU seconds of a run, and the share of runs that met the outline.
CPU seconds are the runs' own processor time, so a busy machine lengthens the
wall time but not the figures (beyond cache and frequency effects).

    bench/fplan_bench.py --fplan build/fplan --seeds 10 --time-limit 5 1 -- \\
        ../shared/benchmarks/mcnc/ami33.yal ../shared/benchmarks/gsrc/n100.yal
    bench/fplan_bench.py --fplan build/fplan --seeds 20 --time-limit 5 \\
        --aspect 1 2 3 --whitespace 10 --mode area wire -- ../shared/benchmarks/mcnc/hp.yal

With --effort the runs take that effort instead of a time limit, and the
rows add how CPU time grows with the number of modules from one design to
the next (the exponent k of N^k, from the medians):

    bench/fplan_bench.py --seeds 3 --effort 10 -- gen100.yal gen300.yal gen1000.yal
"""

import math

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("designs", nargs="+", help="module files or Bookshelf bases")
    p.add_argument("--fplan", default="build/fplan")
    p.add_argument("--seeds", type=int, default=10)
    p.add_argument("--first-seed", type=int, default=1)
    p.add_argument("--time-limit", type=float, nargs="+", default=[5.0])
    p.add_argument("--effort", type=int, nargs="+", default=[], help="run lengths instead of time limits")
    p.add_argument("--mode", nargs="+", default=["area"], choices=["area", "wire", "scaled"])
    p.add_argument("--aspect", type=float, nargs="*", default=[], help="outline aspects (none: no outline)")
    p.add_argument("--whitespace", type=float, default=10.0)
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    a = p.parse_args(argv)

    print(f"{'design':<12} {'mode':<6} {'t/s':>5} {'aspect':>6} {'runs':>4} {'dead% med':>9} {'best':>6} "
          f"{'wire med':>10} {'cpu med':>7} {'cpu max':>7} {'fit%':>5}" + ("  cpu ~N^k" if a.effort else ""))
    lengths = [("-e", e) for e in a.effort] or [("-t", t) for t in a.time_limit]
    previous = {}  # (mode, length, aspect) -> (modules, median CPU) of the design before
    status = 0
    with tempfile.TemporaryDirectory() as tmp:
        summary = os.path.join(tmp, "s.json")
        for design in a.designs:
            for mode in a.mode:
                for flag, t in lengths:
                    for aspect in a.aspect or [None]:
                        cmd = [a.fplan, "-q", "-s", str(a.first_seed), "-n", str(a.seeds), "-j", str(a.jobs),
                               "--effort" if flag == "-e" else "-t", str(t), "-m", mode, "--json", summary, design]
                        if aspect is not None:
                            cmd += ["--aspect", str(aspect), "--whitespace", str(a.whitespace)]
                        done = subprocess.run(cmd, capture_output=True, text=True)
                        if done.returncode not in (0, 5):
                            print(f"{design}: fplan ended with status {done.returncode}: {done.stderr.strip()}",
                                  file=sys.stderr)
                            status = 1
                            continue
                        result = json.load(open(summary))
                        runs = result["runs"]
                        dead = [r["dead_space"] for r in runs]
                        cpu = [r["cpu_seconds"] for r in runs]
                        fit = sum(r["fits_outline"] for r in runs) / len(runs)
                        name = os.path.basename(design)
                        length = f"e{t}" if flag == "-e" else f"{t:g}"
                        print(f"{name:<12} {mode:<6} {length:>5} {aspect if aspect is not None else '-':>6} "
                              f"{len(runs):>4} {statistics.median(dead):>9.2f} {min(dead):>6.2f} "
                              f"{statistics.median(r['wire'] for r in runs):>10.0f} {statistics.median(cpu):>7.2f} "
                              f"{max(cpu):>7.2f} {100 * fit:>5.0f}{growth(previous, (mode, flag, t, aspect), result, cpu)}",
                              flush=True)
    return status


def growth(previous, key, result, cpu):
    """The exponent k of N^k from the design before to this one, for effort runs."""
    if key[1] != "-e":
        return ""
    modules = result.get("modules")
    here = (modules, statistics.median(cpu))
    before = previous.get(key)
    previous[key] = here
    if not before or not modules or before[0] == modules or before[1] <= 0 or here[1] <= 0:
        return f"{'-':>11}"
    return f"{math.log(here[1] / before[1]) / math.log(modules / before[0]):>11.2f}"


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
