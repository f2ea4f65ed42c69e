#!/usr/bin/env python3
"""Writes a seeded random module file in YAL layout to standard output.

N hard modules (blk1 .. blkN), each with one pin per net it joins, placed on
its outline; a PARENT module with pads on its border; a NETWORK section with
one instance per module. A net that reaches a pad is named after the pad.
The same arguments always give the same file.

    tools/gen_yal.py --modules 30 --seed 1 > examples/gen30.yal
"""

import argparse
import math
import random
import sys

from gen_args import add_size_args, finish_size_args


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_size_args(p, "module")
    args = p.parse_args(argv)
    finish_size_args(p, args)
    return args


def point_on_outline(rng, x0, y0, w, h):
    """A random point on the border of the rectangle (x0, y0, w, h)."""
    side = rng.randrange(4)
    if side == 0:
        return x0 + rng.randint(0, w), y0
    if side == 1:
        return x0 + w, y0 + rng.randint(0, h)
    if side == 2:
        return x0 + rng.randint(0, w), y0 + h
    return x0, y0 + rng.randint(0, h)


def generate(args):
    rng = random.Random(args.seed)
    n = args.modules

    # Modules, each drawn at its own offset as the MCNC files do.
    sizes = [(rng.randint(args.min_size, args.max_size), rng.randint(args.min_size, args.max_size))
             for _ in range(n)]
    origins = [(rng.randint(0, 5000), rng.randint(0, 5000)) for _ in range(n)]

    # Nets: each joins two to four modules, and maybe one pad. Every module
    # joins at least one net, so every instance line names a net.
    pads = ["pad%d" % (i + 1) for i in range(args.pads)]
    members = []  # per net: list of module indices
    for _ in range(args.nets):
        members.append(rng.sample(range(n), min(n, rng.randint(2, 4))))
    for m in range(n):
        if not any(m in net for net in members):
            rng.choice(members).append(m)
    # Pads beyond the number of nets stay unconnected.
    pad_of_net = dict(zip(rng.sample(range(len(members)), min(len(pads), len(members))), pads))
    names = [pad_of_net.get(i, "n%d" % (i + 1)) for i in range(len(members))]

    pins = [[] for _ in range(n)]  # per module: net names, in pin order
    for i, net in enumerate(members):
        for m in net:
            pins[m].append(names[i])

    out = ["/* %d modules, %d pads, %d nets; gen_yal.py --modules %d --seed %d */"
           % (n, len(pads), len(members), n, args.seed)]
    for m in range(n):
        (w, h), (x0, y0) = sizes[m], origins[m]
        out.append("MODULE blk%d;" % (m + 1))
        out.append(" TYPE GENERAL;")
        out.append(" DIMENSIONS %d %d %d %d %d %d %d %d;" % (x0, y0, x0, y0 + h, x0 + w, y0 + h, x0 + w, y0))
        out.append(" IOLIST;")
        for k in range(len(pins[m])):
            px, py = point_on_outline(rng, x0, y0, w, h)
            out.append("  P_%d B %d %d 1 METAL2;" % (k, px, py))
        out.append(" ENDIOLIST;")
        out.append("ENDMODULE;")

    side = int(math.ceil(math.sqrt(sum(w * h for w, h in sizes) * 1.3)))
    out.append("MODULE chip;")
    out.append(" TYPE PARENT;")
    out.append(" DIMENSIONS 0 0 0 %d %d %d %d 0;" % (side, side, side, side))
    out.append(" IOLIST;")
    for pad in pads:
        px, py = point_on_outline(rng, 0, 0, side, side)
        out.append("  %s PB %d %d 1 METAL2;" % (pad, px, py))
    out.append(" ENDIOLIST;")
    out.append(" NETWORK;")
    for m in range(n):
        out.append("  C_%d blk%d %s;" % (m, m + 1, " ".join(pins[m])))
    out.append(" ENDNETWORK;")
    out.append("ENDMODULE;")
    return "\n".join(out) + "\n"


def main(argv):
    sys.stdout.write(generate(parse_args(argv)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
