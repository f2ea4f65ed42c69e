#!/usr/bin/env python3
"""Soak test of morvane and quenlix, meant for a sanitizer build.

Generates module files of its own (1 to 80 modules, sides 1..10000, and
degenerate ones: zero width or height, identical modules, a single module,
only the parent), runs morvane and quenlix on each with random valid parameters
and short schedules, and checks every run:

  * the run completes (status 1) within the time-out, except for a file
    whose chip could shrink to zero width or height (every module has a
    zero side, or there is none): that one is refused as input (status 2,
    "nothing to place"); any other status or a time-out is a finding;
  * standard error holds no sanitizer report;
  * a completed quenlix run's rectangle file is a legal placement, its area
    and wire length recomputed here from the rectangles and pin positions;
  * a completed morvane run's best area is at least the total module area.

    tools/soak.py --build build-asan            # 200 files, seed 1
    tools/soak.py --build build-asan --files 20 --seed 7 --timeout 60 --keep

Exits 1 when any check failed; inputs of failed runs are kept in the
work folder's findings/ with the command lines that reproduce them.
"""

import argparse
import collections
import os
import random
import re
import signal
import shutil
import subprocess
import sys
import tempfile

SANITIZER = re.compile(r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|UndefinedBehaviorSanitizer")
NOTHING_TO_PLACE = re.compile(r"^\S+: nothing to place: ", re.M)
HUGE_TARGET = 10**15


# ---------------------------------------------------------------------------
# Module files

def outline(rng, x, y, w, h):
    corners = [(x, y), (x, y + h), (x + w, y + h), (x + w, y)]
    rng.shuffle(corners)
    return " ".join(f"{cx} {cy}" for cx, cy in corners)


def pin_on_outline(rng, x, y, w, h):
    side = rng.randrange(4)
    if side == 0:
        return x, y + rng.randint(0, h)
    if side == 1:
        return x + w, y + rng.randint(0, h)
    if side == 2:
        return x + rng.randint(0, w), y
    return x + rng.randint(0, w), y + h


def sizes_for(rng, kind, n):
    side = lambda: rng.randint(1, 10000)
    if kind == "identical":
        w, h = side(), side()
        return [(w, h)] * n
    if kind == "zero":  # some modules flat or thin, the rest real
        out = [(side(), side()) for _ in range(n)]
        for i in rng.sample(range(n), rng.randint(1, n)):
            out[i] = rng.choice([(0, side()), (side(), 0), (0, 0)])
        if all(w == 0 or h == 0 for w, h in out):
            out[rng.randrange(n)] = (side(), side())
        return out
    if kind == "all_zero":  # every module can turn to zero width
        return [rng.choice([(0, side()), (side(), 0), (0, 0)]) for _ in range(n)]
    return [(side(), side()) for _ in range(n)]


def module_file(rng, kind):
    """Returns (text, sizes of the placeable modules)."""
    n = {"one": 1, "parent_only": 0}.get(kind, rng.randint(1, 80))
    sizes = sizes_for(rng, kind, n)
    pads = [f"pad{i}" for i in range(rng.randint(0, 6))]
    nets = [f"n{i}" for i in range(max(1, n // 2 + rng.randint(0, 5)))] + pads
    parts = []
    instances = []
    for i, (w, h) in enumerate(sizes):
        x, y = rng.randint(-500, 5000), rng.randint(-500, 5000)
        pins = [pin_on_outline(rng, x, y, w, h) for _ in range(rng.randint(0, 4))]
        io = "".join(f"  P_{k} B {px} {py} 1 METAL2;\n" for k, (px, py) in enumerate(pins))
        parts.append(f"MODULE m{i};\n TYPE GENERAL;\n DIMENSIONS {outline(rng, x, y, w, h)};\n IOLIST;\n{io}"
                     f" ENDIOLIST;\nENDMODULE;\n")
        if pins:
            instances.append(f"  C_{i} m{i} {' '.join(rng.choice(nets) for _ in pins)};\n")
    side = rng.randint(100, 20000)
    io = "".join(f"  {p} PB {px} {py} 1 METAL2;\n"
                 for p, (px, py) in zip(pads, (pin_on_outline(rng, 0, 0, side, side) for _ in pads)))
    parts.append(f"MODULE top;\n TYPE PARENT;\n DIMENSIONS {outline(rng, 0, 0, side, side)};\n IOLIST;\n{io}"
                 f" ENDIOLIST;\n NETWORK;\n{''.join(instances)} ENDNETWORK;\nENDMODULE;\n")
    return "".join(parts), sizes


KINDS = ["random"] * 6 + ["zero", "all_zero", "identical", "one", "parent_only"]


# ---------------------------------------------------------------------------
# Runs

def fmt(x):
    return f"{x:.3f}"


def morvane_args(rng):
    term = rng.uniform(0.5, 0.85)
    return [str(rng.randint(1, 2)), fmt(rng.uniform(term + 0.05, 0.95)), fmt(term),
            fmt(rng.uniform(0.5, 0.9)), fmt(rng.uniform(0.9, 0.999))]


def quenlix_args(rng):
    term = rng.uniform(0.3, 0.8)
    return [rng.choice("aws"), str(rng.randint(1, 2)), str(rng.randint(0, 4)), fmt(rng.uniform(1, 300)),
            str(HUGE_TARGET), str(HUGE_TARGET), fmt(rng.uniform(term + 0.05, 0.95)), fmt(term),
            fmt(rng.uniform(0.5, 0.95)), fmt(rng.uniform(0.8, 0.99))]


def run(exe, args, cwd, timeout):
    """(status or None on time-out, standard output, standard error)."""
    out_path, err_path = os.path.join(cwd, "stdout.txt"), os.path.join(cwd, "stderr.txt")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        try:
            status = subprocess.run([exe] + args, cwd=cwd, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                    timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            status = None
    texts = []
    for path in (out_path, err_path):
        with open(path, "rb") as f:
            texts.append(f.read().decode("latin-1"))
        os.remove(path)
    return status, texts[0], texts[1]


# ---------------------------------------------------------------------------
# Independent checks

def check_rectangles(block, sizes):
    """Legality of one rectangle-file block; returns a problem or None."""
    lines = block.splitlines()
    try:
        area, wire, n = int(lines[1]), int(lines[2]), int(lines[3])
        rects = [tuple(map(int, lines[4 + k].split())) for k in range(n)]
        m = int(lines[4 + n])
        nets = [list(map(int, lines[5 + n + k].split())) for k in range(m)]
    except (IndexError, ValueError) as e:
        return f"unreadable rectangle block ({e})"
    if len(lines) != 5 + n + m:
        return f"block has {len(lines)} lines, expected {5 + n + m}"
    if n != len(sizes):
        return f"{n} rectangles for {len(sizes)} modules"
    for k, ((x, y, rx, ry), (w, h)) in enumerate(zip(rects, sizes)):
        if len((x, y, rx, ry)) != 4 or (rx - x, ry - y) not in ((w, h), (h, w)):
            return f"rectangle {k} is {rx - x}x{ry - y}, module is {w}x{h}"
        if x < 0 or y < 0:
            return f"rectangle {k} starts below zero"
    order = sorted(range(n), key=lambda k: rects[k][0])
    for i, a in enumerate(order):  # sweep over x: only x-overlapping pairs
        ax, ay, arx, ary = rects[a]
        for b in order[i + 1:]:
            bx, by, brx, bry = rects[b]
            if bx >= arx:
                break
            if max(ay, by) < min(ary, bry) and max(ax, bx) < min(arx, brx):
                return f"rectangles {a} and {b} overlap"
    chip_w = max(r[2] for r in rects)
    chip_h = max(r[3] for r in rects)
    if area != chip_w * chip_h:
        return f"area {area} is not {chip_w} x {chip_h}"
    total = 0
    for k, net in enumerate(nets):
        if not net or net[0] * 2 + 1 != len(net):
            return f"net line {k} does not hold its pin count"
        xs, ys = net[1::2], net[2::2]
        if xs:
            total += max(xs) - min(xs) + max(ys) - min(ys)
    if wire != total:
        return f"wire {wire} is not the half-perimeter sum {total}"
    return None


def interrupted(signum, frame):
    raise KeyboardInterrupt


def can_pack_to_zero(sizes):
    return all(w == 0 or h == 0 for w, h in sizes)


# ---------------------------------------------------------------------------

def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True, help="build folder holding morvane and quenlix")
    ap.add_argument("--files", type=int, default=200, help="number of module files")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--workdir", help="work folder (default: a new temporary one)")
    ap.add_argument("--keep", action="store_true", help="keep the work folder")
    ap.add_argument("--timeout", type=float, default=300, help="seconds after which a run counts as hung")
    args = ap.parse_args(argv)

    exes = {p: os.path.abspath(os.path.join(args.build, p)) for p in ("morvane", "quenlix")}
    for exe in exes.values():
        if not os.access(exe, os.X_OK):
            ap.error(f"no program {exe}")
    work = args.workdir or tempfile.mkdtemp(prefix="fplan_soak_")
    os.makedirs(work, exist_ok=True)
    findings_dir = os.path.join(work, "findings")
    rng = random.Random(args.seed)

    statuses = collections.Counter()
    checks = collections.Counter()
    findings = []
    runs = 0

    def finding(prog, name, args_, what, out):
        findings.append(f"{prog} {name} {' '.join(args_)}: {what}")
        os.makedirs(findings_dir, exist_ok=True)
        shutil.copy(os.path.join(work, name), findings_dir)
        with open(os.path.join(findings_dir, name + "." + prog + ".txt"), "w") as f:
            f.write(f"{prog} {name} {' '.join(args_)}\n{what}\n--- stdout tail ---\n{out[-3000:]}\n")

    files_done = 0
    signal.signal(signal.SIGTERM, interrupted)
    try:
        for i in range(args.files):
            kind = KINDS[i % len(KINDS)]
            text, sizes = module_file(rng, kind)
            name = f"s{i:03d}_{kind}.yal"
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
            total_area = sum(w * h for w, h in sizes)

            for prog, make_args in (("morvane", morvane_args), ("quenlix", quenlix_args)):
                a = make_args(rng)
                status, out, err = run(exes[prog], [name] + a, work, args.timeout)
                runs += 1
                if status is None:
                    statuses[(prog, "timeout")] += 1
                    steps = re.findall(r"^Iteration \d+, T=\S+$", out, re.M)
                    finding(prog, name, a, f"no end within {args.timeout:g} s" + (f" (at {steps[-1]})" if steps else ""), out)
                    continue
                flat = can_pack_to_zero(sizes)
                refused_flat = flat and status == 2 and NOTHING_TO_PLACE.search(out)
                statuses[(prog, "2 (nothing to place)" if refused_flat else str(status))] += 1
                report = SANITIZER.search(err)
                if report:
                    finding(prog, name, a, "sanitizer report: " + report.group(0), err)
                else:
                    checks["no sanitizer report"] += 1
                if flat and not refused_flat:
                    finding(prog, name, a, f"exit status {status}, not refused as nothing to place", out + err)
                elif not flat and status != 1:
                    finding(prog, name, a, f"exit status {status}", out + err)
                if status != 1:
                    continue
                if prog == "morvane":
                    m = re.search(r"^Best Area=(-?\d+)$", out, re.M)
                    if not m:
                        finding(prog, name, a, "no Best Area line", out)
                    elif int(m.group(1)) < total_area:
                        finding(prog, name, a, f"Best Area {m.group(1)} below total area {total_area}", out)
                    else:
                        checks["morvane best area >= total area"] += 1
                else:
                    out_file = os.path.join(work, name + "_final.out")
                    res_file = os.path.join(work, name + "_final.res")
                    try:
                        with open(out_file) as f:
                            block = f.read()
                        with open(res_file) as f:
                            res = f.read().splitlines()
                    except OSError as e:
                        finding(prog, name, a, f"missing result file: {e}", out)
                        continue
                    problem = check_rectangles(block, sizes)
                    am = re.search(r"^Area=(-?\d+)\nWire=(-?\d+)$", out, re.M)
                    if problem is None and (len(res) != 1 or am is None or
                                            res[0].split()[1:3] != [am.group(1), am.group(2)] or
                                            block.splitlines()[1:3] != [am.group(1), am.group(2)]):
                        problem = "printed area and wire, result line and rectangle block disagree"
                    if problem:
                        finding(prog, name, a, problem, out)
                    else:
                        checks["quenlix rectangles legal"] += 1
                    for f in (out_file, res_file):
                        os.remove(f)
            if (i + 1) % 20 == 0:
                print(f"... {i + 1} files", flush=True)
            files_done = i + 1
    except KeyboardInterrupt:
        print(f"interrupted after {files_done} files", flush=True)

    print(f"files: {files_done}  runs: {runs}  seed: {args.seed}  work folder: {work}")
    for (prog, label), count in sorted(statuses.items()):
        print(f"  {prog} status {label}: {count}")
    for what, count in sorted(checks.items()):
        print(f"  passed {what}: {count}")
    print(f"findings: {len(findings)}")
    for f in findings:
        print("  " + f)
    if not args.keep and not findings and not args.workdir:
        shutil.rmtree(work)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
