#!/usr/bin/env python3
"""Wall time of eight runs from one fplan.place call, jobs=1 against jobs=2.

    PYTHONPATH=build/python python3 bench/python_jobs.py DESIGN [--effort 5] [--repeat 3]
"""
import argparse
import statistics
import time

import fplan

p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
p.add_argument("design")
p.add_argument("--effort", type=int, default=5)
p.add_argument("--repeat", type=int, default=3)
p.add_argument("--runs", type=int, default=8)
a = p.parse_args()
d = fplan.read(a.design)
walls = {1: [], 2: []}
best = {}
for _ in range(a.repeat):
    for jobs in (1, 2):
        start = time.perf_counter()
        r = fplan.place(d, seed=1, effort=a.effort, runs=a.runs, jobs=jobs)
        walls[jobs].append(time.perf_counter() - start)
        best[jobs] = r.pl_text()
m1, m2 = statistics.median(walls[1]), statistics.median(walls[2])
print(f"{a.design}: {a.runs} runs, effort {a.effort}: median wall jobs=1 {m1:.2f} s, jobs=2 {m2:.2f} s, "
      f"ratio {m2 / m1:.2f}; same best: {best[1] == best[2]}")
