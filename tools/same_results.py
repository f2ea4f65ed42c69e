#!/usr/bin/env python3
"""Check that two builds give the same results on the same inputs.

Runs morvane, quenlix, fplan and bench/quality_probe of an old and a new build
on the same seeded or deterministic cases and compares, byte for byte, the exit
status, standard output, standard error and every file the run leaves in its
working directory. Each run happens in a fresh temporary directory holding
copies of its input files, so files written beside the input (and paths
printed in the output) are the same for both builds. Only timings are masked
(see MASKS). One line per case: `same`, `DIFFERS: ...` or `skipped: ...`;
exit status 1 when any case differs, else 0.

    tools/same_results.py OLD_BUILD NEW_BUILD [--bench DIR]

DIR defaults to ../shared/benchmarks from the repository root. Cases whose
input is missing are skipped. Both builds together take about 2.5 minutes.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# What is masked in standard output and standard error, per program: the CPU
# or user seconds and the rate derived from them, which change from run to run
# of the same binary. Everything else (areas, wires, dead space, seeds, shapes,
# the number of jobs) must match.
MASKS = {
    # fplan's run lines end in `cpu 0.02 s`, its summary has `cpu MIN / MEDIAN / MAX s`.
    "fplan": [(re.compile(rb"cpu [0-9.]+(?: / [0-9.]+ / [0-9.]+)? s"), b"cpu # s")],
    # quality_probe's run and median lines end in `user 0.58 s moves/s 1577994`.
    "quality_probe": [(re.compile(rb"user [0-9.]+ s moves/s [0-9]+"), b"user # s moves/s #")],
}


def cases(bench):
    """(name, program, arguments, input files) of every case; arguments name inputs by file name."""
    mcnc, gsrc = bench / "mcnc", bench / "gsrc"
    books = lambda base: [base.with_suffix(s) for s in (".blocks", ".nets", ".pl")]
    designs = [
        (mcnc / "ami33.yal", [mcnc / "ami33.yal"]),
        (gsrc / "n100", books(gsrc / "n100")),
        # ibm01 and ibm02 may be refused (header counts that don't match): then the refusal is compared.
        (bench / "hbplus/ibm01", books(bench / "hbplus/ibm01")),
        (bench / "hbplus/ibm02", books(bench / "hbplus/ibm02")),
    ]
    # --effort 1 is the smallest accepted; every design takes well under a second with it.
    seeded = ["-s", "7", "-n", "1", "--effort", "1", "-o", "out"]
    for design, files in designs:
        for mode in ("area", "wire", "scaled"):
            yield f"fplan {mode} {design.name}", "fplan", seeded + ["-m", mode, design.name], files
    outline = ["-m", "wire", "--aspect", "1", "--whitespace", "15", "n100"]
    yield "fplan wire n100 outline", "fplan", seeded + outline, books(gsrc / "n100")
    yield "fplan area n100 default effort", "fplan", ["-s", "7", "-n", "1", "-o", "out", "n100"], books(gsrc / "n100")
    soft = bench / "gsrc-soft/n100_soft"
    if not soft.with_suffix(".blocks").exists():
        soft = ROOT / "examples/soft30"
    yield f"fplan area {soft.name} (soft)", "fplan", seeded + ["-m", "area", soft.name], books(soft)
    # Soft blocks on a grid of 1/4 unit: every output in exact decimals.
    tiny = ROOT / "examples/tinysoft"
    for mode in ("area", "wire"):
        yield f"fplan {mode} tinysoft (soft grid)", "fplan", seeded + ["-m", mode, "tinysoft"], books(tiny)

    # morvane never seeds its generator; with its defaults each design takes under a second.
    # It writes its trace `debug` in the working directory. ami49 is not in the benchmarks.
    yield "morvane usage", "morvane", [], []
    for f in [mcnc / "ami33.yal", mcnc / "apte.yal", mcnc / "xerox.yal", mcnc / "hp.yal", ROOT / "examples/small.yal"]:
        yield f"morvane {f.name}", "morvane", [f.name], [f]

    # quenlix seeds from the clock: only what it does before seeding is compared here.
    yield "quenlix usage", "quenlix", [], []
    yield "quenlix bad mode", "quenlix", ["ami33.yal", "x"], [mcnc / "ami33.yal"]
    yield "quenlix bad times", "quenlix", ["ami33.yal", "a", "0"], [mcnc / "ami33.yal"]
    # Whole runs with the clock it seeds from held still (FIXED_CLOCK below):
    # standard output, the result log and its trace /tmp/debug.
    for mode in "aws":
        yield f"quenlix {mode} ami33.yal fixed clock", "quenlix", ["ami33.yal", mode, "5"], [mcnc / "ami33.yal"]
    # Its search, seeded 1..3, run in-process by the bench tool.
    for f in (mcnc / "ami33.yal", gsrc / "n100.yal"):
        for mode in "aws":
            # One run per process, as quenlix makes it: each seed starts
            # from the default weights.
            for seed in ("1", "2", "3"):
                args = ["--seed", seed, "--runs", "1", "--times", "10", "--mode", mode, f.name]
                yield f"quality_probe {mode} {f.name} seed {seed}", "quality_probe", args, [f]


# A preloaded library that holds still what quenlix seeds from (the time,
# the process id, the clocks), so that its runs repeat; built when a C
# compiler is at hand, else those cases are skipped.
FIXED_CLOCK = r"""
#include <time.h>
#include <unistd.h>
time_t time(time_t* t) { if (t) *t = 1700000000; return 1700000000; }
pid_t getpid(void) { return 4242; }
int clock_gettime(clockid_t id, struct timespec* ts) { (void)id; ts->tv_sec = 1700000000; ts->tv_nsec = 12345; return 0; }
"""


def fixed_clock_library(folder):
    src, lib = Path(folder) / "fixed_clock.c", Path(folder) / "fixed_clock.so"
    src.write_text(FIXED_CLOCK)
    cc = shutil.which("cc") or shutil.which("gcc")
    if cc is None or subprocess.run([cc, "-shared", "-fPIC", "-o", str(lib), str(src)]).returncode != 0:
        return None
    return lib


def find_program(build, name):
    """BUILD/NAME, else the first executable NAME below BUILD (bench/quality_probe)."""
    for p in [build / name, *sorted(build.rglob(name))]:
        if p.is_file() and os.access(p, os.X_OK):
            return p
    return None


def run(program, args, inputs, preload=None):
    """Result of one run in a fresh directory: {what: bytes} for status, streams and every file there."""
    with tempfile.TemporaryDirectory(prefix="same_results_") as tmp:
        for f in inputs:
            shutil.copy(f, tmp)
        env = dict(os.environ, LD_PRELOAD=str(preload)) if preload else None
        trace = Path("/tmp/debug")
        if preload and trace.is_file():
            trace.unlink()
        try:
            p = subprocess.run([str(program), *args], cwd=tmp, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=600, env=env)
            result = {"status": str(p.returncode).encode(), "stdout": p.stdout, "stderr": p.stderr}
        except subprocess.TimeoutExpired:
            result = {"status": b"timed out after 600 s"}
        for rule, repl in MASKS.get(program.name, []):
            for stream in ("stdout", "stderr"):
                if stream in result:
                    result[stream] = rule.sub(repl, result[stream])
        for path in sorted(Path(tmp).rglob("*")):
            if path.is_file():
                result["file " + str(path.relative_to(tmp))] = path.read_bytes()
        if preload and trace.is_file():
            result["file /tmp/debug"] = trace.read_bytes()
        # The result log's first column is the run's CPU time.
        for key in [k for k in result if k.endswith("_final.res")]:
            result[key] = re.sub(rb"(?m)^[0-9.]+ ", b"# ", result[key])
        return result


def differences(old, new):
    """What differs, each with the first line that differs."""
    out = []
    for key in sorted(old.keys() | new.keys()):
        a, b = old.get(key), new.get(key)
        if a == b:
            continue
        if a is None or b is None:
            out.append(f"{key} only in {'new' if a is None else 'old'}")
            continue
        la, lb = a.splitlines(), b.splitlines()
        i = next((i for i, (x, y) in enumerate(zip(la, lb)) if x != y), min(len(la), len(lb)))
        line = lambda ls: ls[i].decode(errors="replace")[:80] if i < len(ls) else "<end>"
        out.append(f"{key} line {i + 1}: {line(la)!r} vs {line(lb)!r}")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("old", type=Path, help="old build directory")
    ap.add_argument("new", type=Path, help="new build directory")
    ap.add_argument("--bench", type=Path, default=ROOT.parent / "shared/benchmarks", help="benchmark directory")
    a = ap.parse_args()
    counts = {"same": 0, "DIFFERS": 0, "skipped": 0}
    scratch = tempfile.TemporaryDirectory(prefix="same_results_lib_")
    fixed_clock = fixed_clock_library(scratch.name)
    for name, prog, args, inputs in cases(a.bench.resolve()):
        preload = fixed_clock if name.endswith("fixed clock") else None
        missing = [str(f) for f in inputs if not f.exists()]
        programs = [find_program(b.resolve(), prog) for b in (a.old, a.new)]
        if missing:
            verdict = "skipped: no " + ", ".join(missing)
        elif name.endswith("fixed clock") and fixed_clock is None:
            verdict = "skipped: no C compiler for the fixed clock"
        elif None in programs:
            absent = [str(b) for b, p in zip((a.old, a.new), programs) if p is None]
            verdict = f"skipped: no {prog} in " + " or ".join(absent)
        else:
            diff = differences(*(run(p, args, inputs, preload) for p in programs))
            verdict = "DIFFERS: " + "; ".join(diff) if diff else "same"
        counts[verdict.split(":")[0]] += 1
        print(f"{name}: {verdict}", flush=True)
    print(", ".join(f"{n} {k}" for k, n in counts.items()))
    return 1 if counts["DIFFERS"] else 0


if __name__ == "__main__":
    sys.exit(main())
