#!/usr/bin/env python3
"""Dead space, wire length, CPU time and search speed of fplan, per design and
cost mode, at a CPU budget per run: one Markdown table from one command.

Every seed is its own `fplan -n 1 -j 1 -t T` run (runs go side by side,
--jobs at a time), writing its placement; each placement is checked by
bench/placement_check.py against the module file (legal, chip as reported,
wire recomputed equal to fplan's). A row gives the median and the best of
dead space and wire, the median and largest CPU seconds of a run, the median
perturbations per CPU second (moves weighed, tries taken back included; the
modes' runs alternate seed by seed, so a change in the machine's speed meets
them alike) and
how many runs passed the check; a design run in mode area also gets, per
other mode, the ratio of its median speed to area's.

    bench/table.py --fplan build/fplan --seeds 10 --time-limit 5 --mode area wire scaled \\
        ../shared/benchmarks/mcnc/ami33.yal ../shared/benchmarks/gsrc/n100.yal

Bookshelf designs (BASE) are converted with bookshelf2yal (beside fplan) first,
so the run and the check read the same module file.
"""

import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import placement_check  # noqa: E402


def one_run(fplan, design_path, mode, seconds, seed, extra, out_dir):
    """Runs one seed; returns its JSON run record, or the failure under 'problems'."""
    base = os.path.join(out_dir, f"{mode}-{seed}")
    cmd = [fplan, "-q", "-s", str(seed), "-n", "1", "-j", "1", "-t", str(seconds), "-m", mode,
           "-o", base, "--json", base + ".json"] + extra + [design_path]
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode not in (0, 5):  # 5: a fixed outline not met, the placement still written
        return {"seed": seed, "problems": [f"fplan ended with status {done.returncode}: {done.stderr.strip()}"]}
    return json.load(open(base + ".json"))["runs"][0]


def to_module_file(fplan, design, out_dir):
    if design.endswith(".yal"):
        return design
    # Beside fplan, installed or in a build folder.
    tool = os.path.join(os.path.dirname(fplan), "bookshelf2yal")
    if not os.path.exists(tool):
        raise SystemExit(f"table.py: no bookshelf2yal beside {fplan}")
    out = os.path.join(out_dir, os.path.basename(design) + ".yal")
    subprocess.run([tool, design, "-o", out], check=True, capture_output=True)
    return out


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("designs", nargs="+", help="module files (.yal) or Bookshelf bases")
    p.add_argument("--fplan", default="build/fplan")
    p.add_argument("--seeds", type=int, default=10)
    p.add_argument("--first-seed", type=int, default=1)
    p.add_argument("--time-limit", type=float, nargs="+", default=[5.0], help="CPU seconds per run")
    p.add_argument("--mode", nargs="+", default=["area", "wire", "scaled"], choices=["area", "wire", "scaled"])
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="runs at once")
    p.add_argument("--fplan-args", default="", help="more options for every run, e.g. '--alpha 0.5'")
    a = p.parse_args(argv)
    extra = a.fplan_args.split()

    print(f"| design | mode | t/s | runs ok | dead % med | best | wire med | best | cpu med | max "
          f"| moves/s med | vs area |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    status = 0
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for design in a.designs:
            path = to_module_file(a.fplan, design, tmp)
            checked = placement_check.Design(path)
            for t in a.time_limit:
                speed = {}
                # Modes take turns seed by seed, so a machine that speeds up or
                # slows down during the table weighs on every mode alike.
                seeds = range(a.first_seed, a.first_seed + a.seeds)
                order = [(mode, s) for s in seeds for mode in a.mode]
                done = list(pool.map(lambda job: one_run(a.fplan, path, job[0], t, job[1], extra, tmp), order))
                for mode in a.mode:
                    runs = [run for (m, _), run in zip(order, done) if m == mode]
                    good = []
                    for run in runs:
                        problems = run.get("problems", [])
                        if not problems:
                            base = os.path.join(tmp, f"{mode}-{run['seed']}")
                            problems, _ = placement_check.check(checked, base + ".rect", base + ".pl", run["width"],
                                                                 run["height"], run["wire"])
                            dead = 100.0 * (run["area"] - checked.module_area) / run["area"]
                            if abs(dead - run["dead_space"]) > 1e-6:
                                problems.append(f"dead space {run['dead_space']} reported, {dead} recomputed")
                        for problem in problems:
                            print(f"{design} {mode} seed {run['seed']}: {problem}", file=sys.stderr)
                            status = 1
                        if not problems:
                            good.append(run)
                    name = os.path.basename(design)
                    if not good:
                        print(f"| {name} | {mode} | {t:g} | 0/{len(runs)} | | | | | | | | |", flush=True)
                        continue
                    dead = [r["dead_space"] for r in good]
                    wire = [r["wire"] for r in good]
                    cpu = [r["cpu_seconds"] for r in good]
                    rate = statistics.median(r["perturbations"] / r["cpu_seconds"] for r in good)
                    speed[mode] = rate
                    ratio = f"{rate / speed['area']:.2f}" if "area" in speed and mode != "area" else ""
                    print(f"| {name} | {mode} | {t:g} | {len(good)}/{len(runs)} | {statistics.median(dead):.2f} "
                          f"| {min(dead):.2f} | {statistics.median(wire):,.0f} | {min(wire):,} "
                          f"| {statistics.median(cpu):.2f} | {max(cpu):.2f} | {rate:,.0f} | {ratio} |", flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
