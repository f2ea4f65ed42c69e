"""The Python module against the fplan program: same placements, same
messages, many runs in threads, and many small calls without growth."""
import os
import resource
import subprocess
import sys
import tempfile
import unittest

import fplan

FPLAN = os.environ.get("FPLAN_EXE", "fplan")
BENCH = os.environ.get("FPLAN_BENCHMARK_DIR", "")
EXAMPLES = os.environ.get("FPLAN_EXAMPLES_DIR", "")


def design(rel):
    path = os.path.join(BENCH, rel)
    present = os.path.exists(path) or os.path.exists(path + ".blocks")
    return path if present else None


def cli(args, cwd):
    return subprocess.run([FPLAN] + args, cwd=cwd, capture_output=True, text=True)


class SamePlacementAsTheProgram(unittest.TestCase):
    def test_pl_is_byte_identical(self):
        outline = (["--aspect", "1", "--whitespace", "10", "--pads", "outline"],
                   dict(aspect=1, whitespace=10, pads="outline"))
        cases = [("mcnc/ami33.yal", "area", 3, 4, 1, None), ("mcnc/ami33.yal", "wire", 2, 7, 1, None),
                 ("gsrc/n100", "area", 2, 1, 1, None), ("gsrc/n100", "scaled", 1, 2, 3, None),
                 ("gsrc/n100", "wire", 1, 3, 1, outline)]
        for rel, mode, effort, seed, runs, extra in cases:
            path = design(rel)
            if path is None:
                continue
            with self.subTest(design=rel, mode=mode), tempfile.TemporaryDirectory() as tmp:
                done = cli(["-q", "-m", mode, "--effort", str(effort), "-s", str(seed), "-n", str(runs),
                            "-o", "cli", path] + (extra[0] if extra else []), tmp)
                self.assertIn(done.returncode, (0, 5), done.stderr)
                r = fplan.place(fplan.read(path), mode=mode, effort=effort, seed=seed, runs=runs, jobs=2,
                                **(extra[1] if extra else {}))
                r.to_pl(os.path.join(tmp, "py.pl"))
                with open(os.path.join(tmp, "cli.pl")) as a, open(os.path.join(tmp, "py.pl")) as b:
                    self.assertEqual(a.read(), b.read())
                self.assertEqual(r.pl_text(), open(os.path.join(tmp, "py.pl")).read())

    def test_eight_runs_keep_the_best_as_the_program_does(self):
        path = os.path.join(EXAMPLES, "gen30.yal")
        with tempfile.TemporaryDirectory() as tmp:
            done = cli(["-q", "-m", "wire", "--effort", "1", "-s", "3", "-n", "8", "-j", "2", "--json", "s.json",
                        "-o", "cli", path], tmp)
            self.assertEqual(done.returncode, 0, done.stderr)
            r = fplan.place(fplan.read(path), mode="wire", effort=1, seed=3, runs=8, jobs=2)
            self.assertEqual(len(r.runs), 8)
            self.assertEqual(r.cost, min(run.cost for run in r.runs))
            self.assertEqual(r.pl_text(), open(os.path.join(tmp, "cli.pl")).read())


class ValuesOfAResult(unittest.TestCase):
    def test_rects_are_legal_and_agree_with_the_figures(self):
        d = fplan.read(os.path.join(EXAMPLES, "gen30.yal"))
        r = fplan.place(d, seed=2, effort=2, outline=None)
        self.assertEqual(len(r.rects), d.blocks)
        self.assertEqual([name for name, *_ in r.rects], d.names)
        width = max(x + w for _, x, _, w, _, _ in r.rects)
        height = max(y + h for _, _, y, _, h, _ in r.rects)
        self.assertEqual((width, height), (r.width, r.height))
        self.assertEqual(r.area, r.width * r.height)
        boxes = sorted((x, y, x + w, y + h) for _, x, y, w, h, _ in r.rects)
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                if b[0] >= a[2]:
                    break
                self.assertFalse(a[1] < b[3] and b[1] < a[3], f"{a} overlaps {b}")
        self.assertAlmostEqual(r.dead_space, 100.0 * (r.area - d.block_area) / r.area)
        try:
            import numpy
        except ImportError:
            return
        self.assertIsInstance(r.boxes, numpy.ndarray)
        self.assertEqual(r.boxes.shape, (d.blocks, 4))

    def test_outline_by_aspect_and_whitespace(self):
        d = fplan.read(os.path.join(EXAMPLES, "gen30.yal"))
        r = fplan.place(d, seed=1, effort=5, aspect=1, whitespace=30)
        w, h = r.outline
        self.assertAlmostEqual(w * h, 1.3 * d.block_area, delta=1e-6 * w * h)
        if r.fits_outline:
            self.assertTrue(r.width <= w and r.height <= h)


class DesignsBuiltInMemory(unittest.TestCase):
    def test_built_design_places_like_its_bookshelf_files(self):
        blocks = [("u0/alu[3]", (40, 20)), ("u1", (30, 30)), ("mem", (60, 25)), ("s0", {"area": 900, "aspect": (0.5, 2)})]
        nets = [["u0/alu[3]", "u1", "pin_a"], ["mem", "s0", "u1"], ["pin_b", "mem"]]
        pads = [("pin_a", (0, 12.5)), ("pin_b", (80, 0))]
        d = fplan.build(blocks, nets, pads, name="mine")
        self.assertEqual(d.names, [n for n, _ in blocks])
        self.assertEqual(d.block_area, 40 * 20 + 30 * 30 + 60 * 25 + 900)
        with tempfile.TemporaryDirectory() as tmp:
            base = os.path.join(tmp, "mine")
            with open(base + ".blocks", "w") as f:
                f.write("UCSC blocks 1.0\n\nNumSoftRectangularBlocks : 1\nNumHardRectilinearBlocks : 3\n"
                        "NumTerminals : 2\n\n")
                for n, size in blocks[:3]:
                    w, h = size
                    f.write(f"{n} hardrectilinear 4 (0, 0) (0, {h}) ({w}, {h}) ({w}, 0)\n")
                f.write("s0 softrectangular 900 0.5 2\npin_a terminal\npin_b terminal\n")
            with open(base + ".nets", "w") as f:
                f.write("UCLA nets 1.0\n\nNumNets : 3\nNumPins : 8\n")
                for net in nets:
                    f.write(f"NetDegree : {len(net)}\n" + "".join(f"{p} B\n" for p in net))
            with open(base + ".pl", "w") as f:
                f.write("UCLA pl 1.0\n\n" + "".join(f"{n} 0 0\n" for n, _ in blocks) + "pin_a 0 12.5\npin_b 80 0\n")
            built = fplan.place(d, mode="wire", seed=3, effort=2)
            read = fplan.place(fplan.read(base), mode="wire", seed=3, effort=2)
            self.assertEqual(built.rects, read.rects)
            self.assertEqual((built.area, built.wire), (read.area, read.wire))
        for bad in [dict(blocks=[("a", (0, 5))]), dict(blocks=[("a", (5, 5)), ("a", (5, 5))]),
                    dict(blocks=[("a", (5, 5))], nets=[["a", "nowhere"]]), dict(blocks=[])]:
            with self.subTest(bad=bad), self.assertRaises(fplan.Error):
                fplan.build(**bad)


class ErrorsAreTheProgramsMessages(unittest.TestCase):
    def test_bad_design_and_bad_option(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.yal")
            with open(bad, "w") as f:
                f.write("MODULE a;\n TYPE GENERAL;\n DIMENSIONS 0 0 0 x;\n")
            done = cli(["-q", "-s", "1", bad], tmp)
            self.assertEqual(done.returncode, 2)
            with self.assertRaises(fplan.Error) as caught:
                fplan.read(bad)
            self.assertEqual("fplan: " + str(caught.exception) + "\n", done.stderr)
            with self.assertRaises(fplan.Error):
                fplan.read(os.path.join(tmp, "missing.yal"))
        d = fplan.read(os.path.join(EXAMPLES, "gen30.yal"))
        for options in [dict(mode="fast"), dict(effort=0), dict(effort=1, time_limit=1), dict(runs=0),
                        dict(outline=(10, 10)), dict(alpha=0, beta=0)]:
            with self.subTest(options=options), self.assertRaises(fplan.Error):
                fplan.place(d, **options)
        self.assertTrue(issubclass(fplan.Error, RuntimeError))


class SweepExample(unittest.TestCase):
    def test_sweep_writes_its_picture(self):
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            self.skipTest("matplotlib not installed")
        source = os.path.dirname(EXAMPLES)
        with tempfile.TemporaryDirectory() as tmp:
            png = os.path.join(tmp, "sweep.png")
            env = dict(os.environ, MPLCONFIGDIR=tmp)
            done = subprocess.run([sys.executable, os.path.join(source, "examples", "sweep.py"),
                                   os.path.join(EXAMPLES, "tiny.yal"), png, "--seeds", "2", "--effort", "1",
                                   "--aspects", "1", "2"], capture_output=True, text=True, env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(png, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


class ManySmallCalls(unittest.TestCase):
    def test_ten_thousand_calls_keep_memory_steady(self):
        d = fplan.read(os.path.join(EXAMPLES, "tiny.yal"))

        def rss_kib():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * resource.getpagesize() // 1024

        for seed in range(1000):
            fplan.place(d, seed=seed, effort=1)
        before = rss_kib()
        for seed in range(1000, 10000):
            r = fplan.place(d, seed=seed, effort=1)
            self.assertEqual(len(r.rects), d.blocks)
        # A leak of even 100 bytes a call would show as 900 KiB.
        self.assertLess(rss_kib() - before, 512)


if __name__ == "__main__":
    unittest.main()
