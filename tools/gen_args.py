"""Command-line arguments that the design generators share."""

import argparse


def positive(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError("must be at least 1")
    return value


def add_size_args(p, item):
    """--modules, --seed, --pads, --nets, --min-size, --max-size of a design of `item`s."""
    p.add_argument("--modules", type=positive, default=10, help=f"number of {item}s")
    p.add_argument("--seed", type=int, default=1, help="seed of the generator")
    p.add_argument("--pads", type=int, default=None, help="pads (default modules/3)")
    p.add_argument("--nets", type=int, default=None, help=f"nets among {item}s (default 3*modules/2)")
    p.add_argument("--min-size", type=positive, default=20, help=f"smallest {item} side")
    p.add_argument("--max-size", type=positive, default=200, help=f"largest {item} side")


def finish_size_args(p, args):
    """Fills in the default pad and net counts and checks the size range."""
    if args.pads is None:
        args.pads = max(1, args.modules // 3)
    if args.nets is None:
        args.nets = max(1, 3 * args.modules // 2)
    if args.max_size < args.min_size:
        p.error("--max-size is below --min-size")
