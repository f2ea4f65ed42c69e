#!/usr/bin/env python3
"""tools/make_constraints.py against placements fplan makes: every set it draws
holds in its reference placement (by fplan-check, and by this file's own simple
checks on the rectangles fplan wrote in BASE.rect), has the counts asked where
the placement has room, and fplan takes it. Designs: the shipped examples, and
the GSRC ones when the benchmark folder is there (skipped otherwise).

Run by ctest (tests/constraint_tools.cmake) with FPLAN_EXE, FPLAN_CHECK_EXE,
FPLAN_EXAMPLES_DIR, FPLAN_BENCHMARK_DIR and FPLAN_SOURCE_DIR set.
"""
import copy
import json
import math
import os
import stat
import subprocess
import sys
import tempfile
import unittest

FPLAN = os.environ.get("FPLAN_EXE", "fplan")
CHECK = os.environ.get("FPLAN_CHECK_EXE", "fplan-check")
SOURCE = os.environ.get("FPLAN_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLES = os.environ.get("FPLAN_EXAMPLES_DIR", os.path.join(SOURCE, "examples"))
BENCH = os.environ.get("FPLAN_BENCHMARK_DIR", "")
TOOL = os.path.join(SOURCE, "tools", "make_constraints.py")
EPS = 1e-6
FLIP = {"N", "S", "FN", "FS"}

# (name, path): shipped designs first (gen30 also with its blocks mirrored
# into every orientation); benchmarks only where present.
DESIGNS = [("gen30", os.path.join(EXAMPLES, "gen30.yal")),
           ("soft30", os.path.join(EXAMPLES, "soft30")),
           ("gen30-mirrored", os.path.join(EXAMPLES, "gen30.yal")),
           ("n100", os.path.join(BENCH, "gsrc", "n100")),
           ("ami33", os.path.join(BENCH, "mcnc", "ami33.yal")),
           ("n100_soft", os.path.join(BENCH, "gsrc-soft", "n100_soft"))]

# Seeds and counts; unlisted counts are the defaults (edge 7, corners, 3
# groups of 3, 10 fixed, 2 blockages, 2 regions, flip share 0.8).
SETTINGS = [
    (1, []),
    (2, ["--edge", "3", "--groups", "2", "--group-size", "4", "--fixed", "5", "--blockages", "3",
         "--regions", "4", "--flip-share", "0.5"]),
    (3, ["--no-corners", "--edge", "20", "--groups", "4", "--group-size", "2", "--fixed", "0",
         "--blockages", "1", "--regions", "0", "--flip-share", "1"]),
    (4, ["--edge", "0", "--groups", "0", "--fixed", "200", "--blockages", "0", "--regions", "10",
         "--flip-share", "0", "--blockage-scale", "1"]),
]


def present(path):
    return os.path.exists(path) or os.path.exists(path + ".blocks")


def run(command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True)


def tool(args, cwd=None):
    return run([sys.executable, TOOL] + args, cwd)


def asked(extra):
    """The counts a setting asks for."""
    counts = {"edge": 7, "corners": True, "groups": 3, "group-size": 3, "fixed": 10, "blockages": 2,
              "regions": 2, "flip-share": 0.8}
    k = 0
    while k < len(extra):
        key = extra[k][2:]
        if key == "no-corners":
            counts["corners"] = False
        elif key in counts:
            counts[key] = float(extra[k + 1]) if key == "flip-share" else int(extra[k + 1])
            k += 1
        else:
            k += 1
        k += 1
    return counts


class Reference:
    """A placement fplan made of a design in a square outline of about 15 %
    whitespace: names, orientations and soft sizes from BASE.pl, rectangles
    from BASE.rect."""

    def __init__(self, design, folder):
        self.design, self.folder = design, folder
        # The block area from a short run without an outline.
        probe = run([FPLAN, "-q", "--effort", "1", "-s", "1", "-o", "probe", design], folder)
        assert probe.returncode == 0, probe.stderr
        area = sum((x1 - x0) * (y1 - y0) for x0, y0, x1, y1 in self.read_rect(os.path.join(folder, "probe.rect")))
        self.side = math.floor(math.sqrt(1.15 * area))
        for seed in (1, 2, 3, 4):
            done = run([FPLAN, "-q", "-s", str(seed), "--outline", f"{self.side},{self.side}", "-o", "ref", design],
                       folder)
            if done.returncode == 0:
                break
        assert done.returncode == 0, f"no fitting reference of {design}: {done.stderr}"
        self.pl = os.path.join(folder, "ref.pl")
        self.lines = self.read_pl(self.pl)
        self.rects = dict(zip([l[0] for l in self.lines], self.read_rect(os.path.join(folder, "ref.rect"))))
        assert len(self.rects) == len(self.lines)
        for name, x, y, _, _ in self.lines:
            assert self.rects[name][:2] == (x, y), f"{name}: .pl and .rect disagree"

    @staticmethod
    def read_rect(path):
        with open(path) as f:
            rows = f.read().split("\n")
        n = int(rows[3])
        return [tuple(float(v) for v in row.split()) for row in rows[4:4 + n]]

    @staticmethod
    def read_pl(path):
        """(name, x, y, orientation, (w, h) or None) of every block line."""
        lines = []
        with open(path) as f:
            for text in f:
                if text.startswith("# Terminals"):
                    break
                body, _, comment = text.partition("#")
                t = body.split()
                if len(t) < 5 or t[3] != ":":
                    continue
                size = comment.split()
                soft = (float(size[0]), float(size[2])) if len(size) == 3 and size[1] == "x" else None
                lines.append((t[0], float(t[1]), float(t[2]), t[4], soft))
        return lines

    def outline(self):
        return f"{self.side},{self.side}"

    def mirrored(self, folder):
        """The same rectangles with the blocks mirrored in turn (N, S, FN, FS;
        W, E, FW, FE): a legal placement with every orientation."""
        family = {"N": ("N", "S", "FN", "FS"), "W": ("W", "E", "FW", "FE")}
        other = copy.copy(self)
        other.folder, other.pl = folder, os.path.join(folder, "ref.pl")
        other.lines = [(n, x, y, family[o][k % 4], soft) for k, (n, x, y, o, soft) in enumerate(self.lines)]
        with open(other.pl, "w") as f:
            f.write("UCLA pl 1.0\n\n")
            for n, x, y, o, soft in other.lines:
                f.write(f"{n} {x:g} {y:g} : {o}" + (f" # {soft[0]:g} x {soft[1]:g}" if soft else "") + "\n")
        return other


def overlaps(a, b):
    return min(a[2], b[2]) - max(a[0], b[0]) > EPS and min(a[3], b[3]) - max(a[1], b[1]) > EPS


def touching(a, b):
    ox = min(a[2], b[2]) - max(a[0], b[0])
    oy = min(a[3], b[3]) - max(a[1], b[1])
    return (ox > EPS and oy > -EPS) or (oy > EPS and ox > -EPS)


def at_edge(r, edge, side):
    return {"left": abs(r[0]) <= EPS, "bottom": abs(r[1]) <= EPS,
            "right": abs(r[2] - side) <= EPS, "top": abs(r[3] - side) <= EPS}[edge]


def components(names, rects):
    """The connected clusters of the named blocks through shared sides."""
    left, found = set(names), []
    while left:
        start = min(left)
        seen, stack = {start}, [start]
        while stack:
            a = stack.pop()
            for b in list(left - seen):
                if touching(rects[a], rects[b]):
                    seen.add(b)
                    stack.append(b)
        left -= seen
        found.append(seen)
    return found


def schema_check(test, data):
    try:
        import jsonschema
    except ImportError:
        return
    with open(os.path.join(SOURCE, "docs", "constraints.schema.json")) as f:
        jsonschema.validate(data, json.load(f))


class Refs:
    """References made once per design for every test."""
    made = {}
    tmp = None

    @classmethod
    def get(cls, test, name):
        path = dict(DESIGNS)[name]
        if not present(path):
            test.skipTest(f"{path} is absent")
        if name not in cls.made:
            if cls.tmp is None:
                cls.tmp = tempfile.TemporaryDirectory()
            folder = os.path.join(cls.tmp.name, name)
            os.makedirs(folder)
            if name.endswith("-mirrored"):
                cls.made[name] = cls.get(test, name[:-len("-mirrored")]).mirrored(folder)
            else:
                cls.made[name] = Reference(path, folder)
        return cls.made[name]


class DrawnSetsHoldInTheReference(unittest.TestCase):
    def check_set(self, ref, data, counts, spread=False):
        rects, side = ref.rects, ref.side
        names = list(rects)
        by_name = {l[0]: l for l in ref.lines}
        schema_check(self, data)

        fixed = data.get("fixed", [])
        self.assertEqual(len(fixed), min(counts["fixed"], len(names)))
        for f in fixed:
            _, x, y, orientation, soft = by_name[f["block"]]
            self.assertEqual((f["x"], f["y"], f["orientation"]), (x, y, orientation), f)
            if soft:
                self.assertEqual((f["width"], f["height"]), soft, f)
            else:
                self.assertNotIn("width", f)
        fixed_names = {f["block"] for f in fixed}
        self.assertEqual(len(fixed_names), len(fixed))

        blockages = data.get("blockages", [])
        # A spread placement's whitespace is thin gaps: fewer may fit.
        (self.assertLessEqual if spread else self.assertEqual)(len(blockages), counts["blockages"])
        for k, r in enumerate(blockages):
            self.assertTrue(0 <= r[0] < r[2] <= side and 0 <= r[1] < r[3] <= side, r)
            for name, b in rects.items():
                self.assertFalse(overlaps(r, b), f"blockage {r} overlaps {name} {b}")
            for other in blockages[k + 1:]:
                self.assertFalse(overlaps(r, other), f"blockages {r} and {other} overlap")

        boundary = data.get("boundary", {})
        for name, where in boundary.items():
            for edge in where.split("-"):
                self.assertTrue(at_edge(rects[name], edge, side), f"{name} not at the {edge} edge")
        for edge in ("left", "bottom", "right", "top"):
            on = [n for n, w in boundary.items() if w == edge]
            if len(on) != counts["edge"]:
                self.assertLess(len(on), counts["edge"])
                untaken = [n for n in names if at_edge(rects[n], edge, side) and n not in boundary]
                self.assertEqual(untaken, [], f"{edge} edge: {len(on)} of {counts['edge']}, yet blocks are left")
        for corner in ("bottom-left", "bottom-right", "top-left", "top-right"):
            on = [n for n, w in boundary.items() if w == corner]
            sits = [n for n in names if all(at_edge(rects[n], e, side) for e in corner.split("-"))]
            self.assertEqual(len(on), 1 if counts["corners"] and sits else 0, corner)

        regions = data.get("regions", {})
        self.assertEqual(len(regions), min(counts["regions"], len(names) - len(fixed)))
        for name, r in regions.items():
            b = rects[name]
            self.assertTrue(0 <= r[0] <= b[0] and 0 <= r[1] <= b[1] and b[2] <= r[2] <= side and b[3] <= r[3] <= side,
                            f"{name} {b} not in its region {r} within the outline")
            self.assertNotIn(name, fixed_names)

        groups = data.get("groups", [])
        members = [n for g in groups for n in g]
        self.assertEqual(len(members), len(set(members)))
        self.assertFalse(fixed_names & set(members))
        for g in groups:
            self.assertEqual(len(g), counts["group-size"])
            self.assertEqual(len(components(g, rects)), 1, f"group {g} is not one cluster")
        if len(groups) < counts["groups"]:
            free = [n for n in names if n not in fixed_names and n not in members]
            self.assertFalse([c for c in components(free, rects) if len(c) >= counts["group-size"]],
                             "fewer groups than asked, yet free blocks touch as many")

        policy = data.get("orientation", {"default": "any"})
        flips = [n for n in names if policy.get("blocks", {}).get(n, policy["default"]) == "flip"]
        eligible = [n for n in names if by_name[n][3] in FLIP]
        self.assertEqual(len(flips), min(round(counts["flip-share"] * len(names)), len(eligible)))
        self.assertLessEqual(set(flips), set(eligible))

        checked = run([CHECK, ref.design, ref.pl, "--constraints", "c.json", "--outline", ref.outline()], ref.folder)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertIn("OK:", checked.stdout + checked.stderr)

        # fplan takes the set (status 5: its search does not aim at them yet).
        done = run([FPLAN, "-q", "-t", "0.2", "-s", "1", "--outline", ref.outline(), "--constraints", "c.json",
                    "-o", "constrained", ref.design], ref.folder)
        self.assertIn(done.returncode, (0, 5), done.stderr)

    def test_every_setting_on_every_design(self):
        for name, _ in DESIGNS:
            for seed, extra in SETTINGS:
                with self.subTest(design=name, seed=seed):
                    ref = Refs.get(self, name)
                    made = tool([ref.design, ref.pl, "--outline", ref.outline(), "--seed", str(seed), "-q",
                                 "-o", "c.json"] + extra, ref.folder)
                    self.assertEqual(made.returncode, 0, made.stderr)
                    self.assertEqual(made.stderr, "")
                    with open(os.path.join(ref.folder, "c.json")) as f:
                        data = json.load(f)
                    self.check_set(ref, data, asked(extra))

    def test_check_option_runs_fplan_check(self):
        ref = Refs.get(self, "gen30")
        made = tool([ref.design, ref.pl, "--outline", ref.outline(), "--check", "--fplan-check", CHECK], ref.folder)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertTrue(made.stdout.startswith("{"))
        self.assertIn("fplan-check: OK:", made.stderr)
        # Said on the edges that have too few blocks.
        self.assertIn("top edge: 0 of 7 asked", made.stderr)


class Spread(unittest.TestCase):
    """--spread: the set holds in the spread placement written (every check of
    DrawnSetsHoldInTheReference, on its rectangles), which is legal in the
    outline by this file's own pairwise check and puts blocks on all four
    edges (the compact reference leaves the top and right ones bare)."""

    def test_spread_placement_holds_the_set(self):
        for name in ("gen30", "soft30", "n100"):
            with self.subTest(design=name):
                ref = Refs.get(self, name)
                made = tool([ref.design, ref.pl, "--outline", ref.outline(), "-q", "-o", "c.json",
                             "--spread", "spread.pl"], ref.folder)
                self.assertEqual(made.returncode, 0, made.stderr)
                spread = copy.copy(ref)
                spread.pl = os.path.join(ref.folder, "spread.pl")
                spread.lines = Reference.read_pl(spread.pl)
                self.assertEqual(sorted(l[0] for l in spread.lines), sorted(ref.rects))
                spread.rects = {}
                for n, x, y, orientation, soft in spread.lines:
                    r = ref.rects[n]
                    self.assertEqual(orientation, next(l[3] for l in ref.lines if l[0] == n))
                    spread.rects[n] = (x, y, x + r[2] - r[0], y + r[3] - r[1])
                rects, side = spread.rects, ref.side
                for n, r in rects.items():
                    self.assertTrue(-EPS <= r[0] and -EPS <= r[1] and r[2] <= side + EPS and r[3] <= side + EPS, n)
                items = list(rects.items())
                for i, (a, ra) in enumerate(items):
                    for b, rb in items[i + 1:]:
                        self.assertFalse(overlaps(ra, rb), f"{a} and {b} overlap in the spread placement")
                for edge in ("right", "top"):
                    before = sum(at_edge(r, edge, side) for r in ref.rects.values())
                    after = sum(at_edge(r, edge, side) for r in rects.values())
                    self.assertGreaterEqual(after, max(before, 1), f"{edge} edge")
                with open(os.path.join(ref.folder, "c.json")) as f:
                    data = json.load(f)
                DrawnSetsHoldInTheReference.check_set(self, spread, data, asked([]), spread=True)
                # Blocks kept where the spread put them (no group member, slid
                # together) keep a gap: a halo can be drawn.
                grouped = {n for g in data.get("groups", []) for n in g}
                least = min(max(max(ra[0], rb[0]) - min(ra[2], rb[2]), max(ra[1], rb[1]) - min(ra[3], rb[3]))
                            for i, (a, ra) in enumerate(items) for b, rb in items[i + 1:]
                            if a not in grouped and b not in grouped)
                room = min(side - max(r[2] for r in ref.rects.values()), side - max(r[3] for r in ref.rects.values()))
                if room >= 1:  # a whole unit in x and in y for the gaps
                    self.assertGreater(least, EPS, "blocks touch in the spread placement")

    def test_a_start_from_the_spread_placement_meets_the_set(self):
        """Started from the spread placement, which meets the set, fplan writes
        a placement that meets it too, by fplan-check: packing the start's
        orders to the lower left leaves group members apart, and the run
        closes them again. On ami33's sets, where this was found; by effort,
        not time, so that the run is the same on every machine (closing needs
        free space beside a group, which a packing does not always leave: on
        gen30 a search that meets the set can miss it)."""
        for name in ("ami33",):
            for seed in (1, 2, 3, 4):
                with self.subTest(design=name, seed=seed):
                    ref = Refs.get(self, name)
                    cons, start = f"start{seed}.json", f"start{seed}.pl"
                    made = tool([ref.design, ref.pl, "--outline", ref.outline(), "--seed", str(seed), "-q", "-o", cons,
                                 "--spread", start], ref.folder)
                    self.assertEqual(made.returncode, 0, made.stderr)
                    done = run([FPLAN, "-q", "--effort", "1", "-s", "1", "--outline", ref.outline(), "--constraints",
                                cons, "--start", start, "-o", "started", ref.design], ref.folder)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    checked = run([CHECK, ref.design, "started.pl", "--constraints", cons, "--outline",
                                   ref.outline()], ref.folder)
                    self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


class Halo(unittest.TestCase):
    """The placement spread over an outline twice as wide, so that blocks keep
    gaps: the halo drawn is the largest one it keeps, by this file's own
    pairwise reckoning, and half a unit more is refused by fplan-check."""

    @staticmethod
    def spread(ref, side):
        """Lower-left corners scaled by s > 1 and rounded down: blocks of whole
        sizes keep apart, and stay within the outline side x side."""
        lines, rects = [], {}
        s = min([(side - (r[2] - r[0])) / r[0] for r in ref.rects.values() if r[0] > 0] +
                [(side - (r[3] - r[1])) / r[1] for r in ref.rects.values() if r[1] > 0])
        assert s > 1
        for name, x, y, orientation, soft in ref.lines:
            r = ref.rects[name]
            nx, ny = math.floor(x * s), math.floor(y * s)
            rects[name] = (nx, ny, nx + r[2] - r[0], ny + r[3] - r[1])
            lines.append(f"{name} {nx} {ny} : {orientation}" + (f" # {soft[0]:g} x {soft[1]:g}" if soft else ""))
        return "UCLA pl 1.0\n\n" + "\n".join(lines) + "\n", rects

    def test_largest_halo(self):
        for name in ("gen30", "soft30"):
            with self.subTest(design=name):
                ref = Refs.get(self, name)
                side = 2 * ref.side
                outline = f"{side},{side}"
                text, rects = self.spread(ref, side)
                with open(os.path.join(ref.folder, "spread.pl"), "w") as f:
                    f.write(text)
                for share in (1.0, 0.5):
                    made = tool([ref.design, "spread.pl", "--outline", outline, "--halo", "--halo-share",
                                 str(share), "-q", "-o", "h.json"], ref.folder)
                    self.assertEqual(made.returncode, 0, made.stderr)
                    with open(os.path.join(ref.folder, "h.json")) as f:
                        data = json.load(f)
                    group_of = {n: k for k, g in enumerate(data.get("groups", [])) for n in g}
                    items = list(rects.items())
                    least = math.inf
                    for i, (a, ra) in enumerate(items):
                        for b, rb in items[i + 1:]:
                            if a in group_of and group_of[a] == group_of.get(b):
                                continue
                            gx = max(ra[0], rb[0]) - min(ra[2], rb[2])
                            gy = max(ra[1], rb[1]) - min(ra[3], rb[3])
                            least = min(least, max(gx, gy) / 2)
                    self.assertGreater(least, 0)
                    self.assertAlmostEqual(data["halo"]["default"][0], least * share)
                    self.assertEqual(data["halo"]["default"][0], data["halo"]["default"][1])
                    command = [CHECK, ref.design, "spread.pl", "--constraints", "h.json", "--outline", outline]
                    checked = run(command, ref.folder)
                    self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
                    if share == 1.0:
                        data["halo"]["default"] = [least + 0.5, least + 0.5]
                        with open(os.path.join(ref.folder, "h.json"), "w") as f:
                            json.dump(data, f)
                        checked = run(command, ref.folder)
                        self.assertEqual(checked.returncode, 1, checked.stdout + checked.stderr)
                        self.assertIn("halos overlap", checked.stdout + checked.stderr)

    def test_no_halo_where_blocks_touch(self):
        ref = Refs.get(self, "gen30")
        made = tool([ref.design, ref.pl, "--outline", ref.outline(), "--halo"], ref.folder)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertNotIn("halo", json.loads(made.stdout))
        self.assertIn("halo: none", made.stderr)


class SameSeedSameFile(unittest.TestCase):
    def test_seed_decides(self):
        for name in ("gen30", "n100"):
            with self.subTest(design=name):
                ref = Refs.get(self, name)
                base = [ref.design, ref.pl, "--outline", ref.outline(), "-q"]
                a = tool(base + ["--seed", "7"], ref.folder)
                b = tool(base + ["--seed", "7", "-o", "same.json"], ref.folder)
                c = tool(base + ["--seed", "8"], ref.folder)
                self.assertEqual(a.returncode, 0, a.stderr)
                with open(os.path.join(ref.folder, "same.json")) as f:
                    self.assertEqual(a.stdout, f.read())
                self.assertNotEqual(a.stdout, c.stdout)


class Refusals(unittest.TestCase):
    """Placements no constraint set can be drawn from: status 2, one line
    naming the file, nothing written."""

    def test_refused_placements(self):
        ref = Refs.get(self, "soft30")
        with open(ref.pl) as f:
            lines = f.read().splitlines()
        corner = next(l[0] for l in ref.lines if l[1] == 0 and l[2] == 0)
        mover = next(l[0] for l in ref.lines if l[0] != corner)
        at = next(k for k, l in enumerate(lines) if l.split() and l.split()[0] == mover)
        soft_name = next(l[0] for l in ref.lines if l[4])
        soft = next(k for k, l in enumerate(lines) if l.split() and l.split()[0] == soft_name)
        moved = lambda x: lines[:at] + [f"{mover} {x} 0 : N"] + lines[at + 1:]
        cases = [
            ("overlap", moved(0), "overlap"),
            ("outside", moved(ref.side), "not within the outline"),
            ("missing", lines[:at] + lines[at + 1:], "is not placed"),
            ("no size", lines[:soft] + [lines[soft].split("#")[0]] + lines[soft + 1:], "without its size"),
            ("unknown", lines + ["zz9 0 0 : N"], "no block of the design"),
        ]
        for what, text, message in cases:
            with self.subTest(what=what):
                path = os.path.join(ref.folder, "bad.pl")
                with open(path, "w") as f:
                    f.write("\n".join(text) + "\n")
                out = os.path.join(ref.folder, "bad.json")
                if os.path.exists(out):
                    os.remove(out)
                made = tool([ref.design, path, "--outline", ref.outline(), "-o", out], ref.folder)
                self.assertEqual(made.returncode, 2, made.stderr)
                self.assertEqual(len(made.stderr.splitlines()), 1, made.stderr)
                self.assertIn("bad.pl", made.stderr)
                self.assertIn(message, made.stderr)
                self.assertFalse(os.path.exists(out))


class Outputs(unittest.TestCase):
    def test_fifo_output_stays_a_fifo(self):
        """-o and --spread into FIFOs: the JSON and the placement go through
        them, and they stay FIFOs (a rename would put files in their place)."""
        ref = Refs.get(self, "gen30")
        with tempfile.TemporaryDirectory() as tmp:
            fifos = [os.path.join(tmp, "c.json"), os.path.join(tmp, "s.pl")]
            readers = []
            for fifo in fifos:
                os.mkfifo(fifo)
                readers.append(subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE, text=True))
            try:
                made = tool([ref.design, ref.pl, "--outline", ref.outline(), "-q", "-o", fifos[0], "--spread",
                             fifos[1]], ref.folder)
                self.assertEqual(made.returncode, 0, made.stderr)
                texts = [r.communicate(timeout=30)[0] for r in readers]
            finally:
                for r in readers:  # a reader left waiting on a FIFO the tool replaced
                    if r.poll() is None:
                        r.kill()
                        r.wait()
            self.assertTrue(texts[0].startswith("{"), texts[0][:80])
            self.assertTrue(texts[1].startswith("UCLA pl 1.0"), texts[1][:80])
            for fifo in fifos:
                self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode), fifo)


if __name__ == "__main__":
    unittest.main()
