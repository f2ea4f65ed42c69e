#!/usr/bin/env python3
"""Writes a seeded random GSRC Bookshelf design: BASE.blocks, BASE.nets, BASE.pl.

N blocks (b1 .. bN) with sides drawn between --min-size and --max-size; blocks
drawn in random order are made soft until they hold --soft-share of the total
block area. A soft block keeps the area of its drawn shape (whole units) and
may take any aspect ratio (height / width) within [--min-aspect, --max-aspect],
a range that holds its drawn aspect. With --frozen every block is written as a
hard block at its drawn shape: the same design without shaping. Terminals lie
on the border of the square of 1.3 times the block area; each net joins two to
four blocks and maybe one terminal, with pins at percent offsets from the block
centre. The same arguments always give the same files.

    tools/gen_bookshelf.py --modules 100 --soft-share 0.33 --seed 1 --out DIR/BASE
"""

import argparse
import math
import os
import random
import sys

from gen_args import add_size_args, finish_size_args


def share(text):
    value = float(text)
    if not 0 <= value <= 1:
        raise argparse.ArgumentTypeError("must lie in [0, 1]")
    return value


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_size_args(p, "block")
    p.add_argument("--soft-share", type=share, default=0.33, help="share of the block area in soft blocks")
    p.add_argument("--min-aspect", type=float, default=1 / 3, help="least aspect of a soft block")
    p.add_argument("--max-aspect", type=float, default=3.0, help="largest aspect of a soft block")
    p.add_argument("--frozen", action="store_true", help="write soft blocks as hard at their drawn shape")
    p.add_argument("--out", required=True, help="BASE of the three files written")
    args = p.parse_args(argv)
    finish_size_args(p, args)
    if not 0 < args.min_aspect <= args.max_aspect:
        p.error("aspects must satisfy 0 < --min-aspect <= --max-aspect")
    return args


def point_on_square(rng, side):
    """A random point on the border of the square [0, side]^2."""
    t = rng.randint(0, side)
    return [(t, 0), (side, t), (t, side), (0, t)][rng.randrange(4)]


def generate(args):
    rng = random.Random(args.seed)
    n = args.modules
    sizes = []
    for _ in range(n):
        w = rng.randint(args.min_size, args.max_size)
        h = rng.randint(args.min_size, args.max_size)
        # Drawn shapes of soft blocks must lie within the aspect range.
        h = min(max(h, math.ceil(args.min_aspect * w)), math.floor(args.max_aspect * w))
        sizes.append((w, max(1, h)))
    total = sum(w * h for w, h in sizes)
    soft = set()
    held = 0
    for m in rng.sample(range(n), n):
        if held >= args.soft_share * total:
            break
        soft.add(m)
        held += sizes[m][0] * sizes[m][1]
    if args.frozen:
        soft = set()

    pads = ["p%d" % (i + 1) for i in range(args.pads)]
    members = [rng.sample(range(n), min(n, rng.randint(2, 4))) for _ in range(args.nets)]
    for m in range(n):
        if not any(m in net for net in members):
            rng.choice(members).append(m)
    pad_of_net = dict(zip(rng.sample(range(len(members)), min(len(pads), len(members))), pads))
    side = int(math.ceil(math.sqrt(total * 1.3)))
    pad_at = {pad: point_on_square(rng, side) for pad in pads}

    command = "gen_bookshelf.py --modules %d --soft-share %g --seed %d%s" % (
        n, args.soft_share, args.seed, " --frozen" if args.frozen else "")
    blocks = ["UCSC blocks 1.0", "# %s" % command, "",
              "NumSoftRectangularBlocks : %d" % len(soft),
              "NumHardRectilinearBlocks : %d" % (n - len(soft)),
              "NumTerminals : %d" % len(pads), ""]
    for m, (w, h) in enumerate(sizes):
        if m in soft:
            blocks.append("b%d softrectangular %d %.6g %.6g" % (m + 1, w * h, args.min_aspect, args.max_aspect))
        else:
            blocks.append("b%d hardrectilinear 4 (0, 0) (0, %d) (%d, %d) (%d, 0)" % (m + 1, h, w, h, w))
    blocks.append("")
    blocks += ["%s terminal" % pad for pad in pads]

    net_lines = []
    pins = 0
    for i, net in enumerate(members):
        lines = ["b%d B : %%%.1f %%%.1f" % (m + 1, rng.uniform(-50, 50), rng.uniform(-50, 50)) for m in net]
        if i in pad_of_net:
            lines.append("%s B" % pad_of_net[i])
        net_lines.append("NetDegree : %d" % len(lines))
        net_lines += lines
        pins += len(lines)
    nets = ["UCLA nets 1.0", "# %s" % command, "", "NumNets : %d" % len(members), "NumPins : %d" % pins, ""]
    nets += net_lines

    pl = ["UCLA pl 1.0", "# %s" % command, ""]
    pl += ["b%d 0 0" % (m + 1) for m in range(n)]
    pl += ["%s %d %d" % (pad, x, y) for pad, (x, y) in pad_at.items()]
    return {".blocks": blocks, ".nets": nets, ".pl": pl}


def main(argv):
    args = parse_args(argv)
    folder = os.path.dirname(args.out)
    if folder:
        os.makedirs(folder, exist_ok=True)
    for suffix, lines in generate(args).items():
        with open(args.out + suffix, "w") as f:
            f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
