#!/usr/bin/env python3
"""Constrained runs against unconstrained ones, checked independently.

For each design: a square outline of about 15 % whitespace
(W = H = floor(sqrt(1.15 A))), a reference placement in it (fplan, mode
area) spread over the outline (--reference spread, the default; compact
keeps it as packed), and a random constraints set that placement meets
(tools/make_constraints.py: edge blocks, corners, groups, fixed blocks,
blockages, regions, flip for most blocks). A compact reference leaves its
whitespace in two bands along the top and right edges: no block touches
those edges or their corners, and the fixed blocks form a tight packing
with nothing to spare; spread, every edge and corner has blocks to draw.
Then fplan runs each seed with and without the constraints, in each mode; every constrained placement is
checked by fplan-check. Prints one table row per design and mode: runs
meeting everything, median wire with and without constraints, their ratio,
and the CPU time of a move with constraints over one without (medians of
moves made per CPU second).

  bench/constraints_bench.py --build build -t 10 --seeds 1-10 [designs]

Designs default to n100, ami33 and ibm01 from ../shared/benchmarks (skipped
when missing). --halo gives the constraints the largest default halo the
reference placement keeps (times --halo-share) instead of the rest.
--reference-mode wire searches the reference for wire length: the fixed
blocks, edges and groups then come from a placement short in wire, so the
wire ratio weighs the search rather than the set (a set drawn from an area
placement holds blocks where that placement's longer nets put them).
"""
import argparse
import concurrent.futures
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
SHARED = os.path.join(TOP, "..", "shared", "benchmarks")
DEFAULT = ["gsrc/n100", "mcnc/ami33.yal", "hbplus/ibm01"]


def seeds_of(text):
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out.extend(range(int(a), int(b or a) + 1))
    return out


def run(cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


def fplan_json(fplan, design, args, out_dir, tag):
    base = os.path.join(out_dir, tag)
    r = run([fplan, "-q", "-o", base, "--json", base + ".json", *args, design])
    if r.returncode not in (0, 5):
        sys.exit(f"{tag}: fplan failed ({r.returncode}): {r.stderr.strip()}")
    with open(base + ".json") as f:
        return json.load(f), base + ".pl"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("designs", nargs="*")
    p.add_argument("--build", default=os.path.join(TOP, "build"))
    p.add_argument("-t", type=float, default=10)
    p.add_argument("--seeds", default="1-10")
    p.add_argument("--modes", default="area,wire")
    p.add_argument("-j", type=int, default=2)
    p.add_argument("--whitespace", type=float, default=15)
    p.add_argument("--constraint-seed", type=int, default=1)
    p.add_argument("--halo", action="store_true")
    p.add_argument("--halo-share", type=float, default=1.0)
    p.add_argument("--keep", help="keep the files in this folder")
    p.add_argument("--reference", choices=("spread", "compact"), default="spread")
    p.add_argument("--reference-mode", choices=("area", "wire"), default="area",
                   help="the mode the reference placement is searched in")
    a = p.parse_args()
    fplan = os.path.join(a.build, "fplan")
    check = os.path.join(a.build, "fplan-check")
    designs = a.designs or [os.path.join(SHARED, d) for d in DEFAULT]
    seeds = seeds_of(a.seeds)
    out_dir = a.keep or tempfile.mkdtemp(prefix="constraints-bench-")
    os.makedirs(out_dir, exist_ok=True)
    print("| design | mode | met | wire med (constrained) | wire med (free) | ratio | cpu/run med | move cost ratio |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    for design in designs:
        present = design if os.path.exists(design) else design + ".blocks"
        if not os.path.exists(present):
            print(f"skipped {design}: not found", file=sys.stderr)
            continue
        name = os.path.basename(design).split(".")[0]
        probe, _ = fplan_json(fplan, design, ["-t", "0.2", "-s", "1"], out_dir, name + "-probe")
        side = math.floor(math.sqrt((1 + a.whitespace / 100) * probe["module_area"]))
        outline = f"{side},{side}"
        ref = None
        for s in range(1000, 1010):
            d, pl = fplan_json(fplan, design, ["--outline", outline, "-t", str(max(a.t, 5)), "-s", str(s),
                                               "--mode", a.reference_mode], out_dir, f"{name}-ref")
            if d["best"]["fits_outline"]:
                ref = pl
                break
        if ref is None:
            print(f"skipped {name}: no reference placement fits {outline}", file=sys.stderr)
            continue
        cons = os.path.join(out_dir, name + ".json")
        gen = [sys.executable, os.path.join(TOP, "tools", "make_constraints.py"), "--outline", outline, "-s",
               str(a.constraint_seed), "-o", cons, "-q", design, ref]
        if a.reference == "spread":
            gen += ["--spread", os.path.join(out_dir, name + "-spread.pl")]
        if a.halo:
            gen += ["--halo", "--halo-share", str(a.halo_share), "--edge", "0", "--no-corners", "--groups", "0",
                    "--fixed", "0", "--blockages", "0", "--regions", "0", "--flip-share", "0"]
        r = run(gen)
        if r.returncode != 0:
            sys.exit(f"{name}: make_constraints failed: {r.stderr.strip()}")
        for mode in a.modes.split(","):
            jobs = []
            with concurrent.futures.ThreadPoolExecutor(a.j) as ex:
                for s in seeds:
                    common = ["--outline", outline, "-t", str(a.t), "-s", str(s), "--mode", mode, "-j", "1"]
                    jobs.append((s, "c", ex.submit(fplan_json, fplan, design, common + ["--constraints", cons], out_dir,
                                                   f"{name}-{mode}-c{s}")))
                    jobs.append((s, "f", ex.submit(fplan_json, fplan, design, common, out_dir, f"{name}-{mode}-f{s}")))
                results = [(s, k, f.result()) for s, k, f in jobs]
            met, wc, wf, cpu, rate_c, rate_f = 0, [], [], [], [], []
            for s, kind, (d, pl) in results:
                best = d["best"]
                run0 = d["runs"][0]
                rate = run0.get("perturbations", 0) / max(run0.get("cpu_seconds", 0), 1e-9)
                if kind == "f":
                    wf.append(best["wire"])
                    rate_f.append(rate)
                    continue
                rate_c.append(rate)
                wc.append(best["wire"])
                cpu.append(d["runs"][0].get("cpu_seconds", 0))
                r = run([check, design, pl, "--outline", outline, "--constraints", cons])
                if r.returncode == 0 and best["fits_outline"]:
                    met += 1
                else:
                    print(f"{name} {mode} seed {s}: {(r.stdout + r.stderr).strip()[:300]}", file=sys.stderr)
            mc, mf = statistics.median(wc), statistics.median(wf)
            slow = statistics.median(rate_f) / max(statistics.median(rate_c), 1e-9)
            print(f"| {name} | {mode} | {met}/{len(wc)} | {mc:,.0f} | {mf:,.0f} | {mc / mf:.3f} | "
                  f"{statistics.median(cpu):.2f} | {slow:.2f} |", flush=True)


if __name__ == "__main__":
    main()
