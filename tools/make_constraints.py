#!/usr/bin/env python3
"""Makes a random constraints file (docs/constraints.md) that a reference placement meets.

Reads a design (Bookshelf BASE or BASE.blocks, or a module file .yal, as fplan
takes it) and a legal placement of it that fplan wrote (fplan -o BASE: BASE.pl,
with orientations and soft blocks' sizes), inside the outline W x H. Draws, with
the seed:

  boundary     --edge N blocks on each outline edge and, with --corners, one
               in each corner, among the blocks that touch that edge or corner;
  fixed        --fixed P blocks where the placement has them (orientation, and
               a soft block's size);
  groups       --groups G disjoint groups of --group-size K blocks that touch
               one another as one cluster, grown by random steps over the
               blocks' contacts (sides shared over a positive length), none
               fixed;
  regions      --regions R blocks, each in a rectangle around its place,
               grown by up to --region-growth of the outline on each side and
               kept within the outline;
  blockages    --blockages B rectangles free of every block, each a random
               part (sides from --blockage-scale to 1 of) a largest empty
               rectangle found from corners on the blocks' edges, cut to at
               most --blockage-most of the outline's area and sides at most
               4 to 1 (a reference packed to one corner leaves long empty
               bands along the far edges: a whole band would take most of
               the whitespace);
  orientation  policy flip for --flip-share of the blocks, drawn among those
               placed N, S, FN or FS; any for the others;
  halo         with --halo: the largest default halo [h, h] the placement
               keeps (between blocks of no common group), times --halo-share.

With --spread OUT.pl the placement is first spread over the outline: each block
moved right and up by a gap times the number of blocks that end one after
another before it, the gap as large as keeps all inside, then each block with
nothing right of it (above it) slid to that edge; the drawing uses, and
OUT.pl receives, the spread placement. A compact placement keeps its whitespace
in bands along two edges: blocks fixed where it has them form a tight packing
with no room to spare, and no block touches the far edges.

Every constraint holds in the reference placement, so the set can be met. Where
the placement has fewer candidates than asked (few blocks touch the top edge of
an outline with whitespace, say), the tool takes what there is and says so.
The same inputs and seed always give the same file.

    tools/make_constraints.py DESIGN REF.pl --outline W,H --seed 3 -o c.json [--check]

Status 0 done, 1 --check found the reference placement missing the constraints,
2 bad input or option (nothing written).
"""

import argparse
import math
import os
import random
import re
import subprocess
import sys
import tempfile

EPS = 1e-6  # lengths closer than this count as equal, as in fplan-check
EDGES = ("left", "bottom", "right", "top")
CORNERS = ("bottom-left", "bottom-right", "top-left", "top-right")
FLIP_ORIENTATIONS = ("N", "S", "FN", "FS")
TURNED = ("E", "W", "FE", "FW")
ORIENTATIONS = FLIP_ORIENTATIONS + TURNED
PROG = "make_constraints"


class Input_Error(Exception):
    """A problem with the input: one line naming the file and what is wrong."""


# ---------------------------------------------------------------- the design

def llround(v):
    """Rounds half away from zero, as fplan's Bookshelf reader does."""
    return int(math.copysign(math.floor(abs(v) + 0.5), v))


def bookshelf_blocks_file(path):
    if path.endswith(".blocks"):
        return path
    if not os.path.isfile(path) and os.path.isfile(path + ".blocks"):
        return path + ".blocks"
    return None


def read_bookshelf_blocks(path):
    """Blocks of BASE.blocks: name -> (w, h), or None for a soft block; and the pads."""
    sizes, pads = {}, set()
    vertex = re.compile(r"\(\s*([^,()\s]+)\s*,\s*([^,()\s]+)\s*\)")
    with open(path) as f:
        for at, text in enumerate(f, 1):
            text = text.split("#", 1)[0].strip()
            if not text:
                continue
            t = text.split()
            if t[0] in ("UCLA", "UCSC", "UMICH") or re.match(r"Num\w+\s*:", text):
                continue
            if len(t) < 2:
                raise Input_Error(f"{path}:{at}: expected 'NAME KIND ...', found '{text}'")
            name, kind = t[0], t[1]
            if kind.startswith("terminal"):
                pads.add(name)
            elif kind == "softrectangular":
                sizes[name] = None
            elif kind == "hardrectilinear":
                try:
                    points = [(llround(float(x)), llround(float(y))) for x, y in vertex.findall(text)]
                except ValueError:
                    raise Input_Error(f"{path}:{at}: block '{name}': a vertex is not a number") from None
                if len(points) < 3:
                    raise Input_Error(f"{path}:{at}: block '{name}': expected its vertices as (x, y)")
                xs, ys = [p[0] for p in points], [p[1] for p in points]
                sizes[name] = (max(xs) - min(xs), max(ys) - min(ys))
            else:
                raise Input_Error(f"{path}:{at}: unknown block kind '{kind}'")
    return sizes, pads


def read_yal(path):
    """Modules of a .yal file up to its PARENT module: name -> (w, h) from the
    bounding box of the outline's four corners, as fplan reads them."""
    with open(path) as f:
        text = re.sub(r"/\*.*?\*/", " ", f.read(), flags=re.S)
    tokens = [t for t in re.split(r"\s+|(?<=;)|(?=;)", text) if t and t != ";"]
    sizes = {}
    k = 0
    while k < len(tokens):
        if tokens[k] != "MODULE":
            k += 1
            continue
        if k + 3 >= len(tokens) or tokens[k + 2] != "TYPE":
            raise Input_Error(f"{path}: expected 'MODULE NAME; TYPE ...;' at module {len(sizes) + 1}")
        name = tokens[k + 1]
        if tokens[k + 3] == "PARENT":
            break
        try:
            at = tokens.index("DIMENSIONS", k) + 1
            corners = [float(t) for t in tokens[at:at + 8]]
        except ValueError:
            corners = []
        if len(corners) != 8:
            raise Input_Error(f"{path}: module '{name}': expected DIMENSIONS and four corners")
        xs, ys = corners[0::2], corners[1::2]
        sizes[name] = (max(xs) - min(xs), max(ys) - min(ys))
        k = at + 8
    if not sizes:
        raise Input_Error(f"{path}: no module found")
    return sizes, set()


def read_design(path):
    try:
        blocks_file = bookshelf_blocks_file(path)
        return read_bookshelf_blocks(blocks_file) if blocks_file else read_yal(path)
    except OSError as e:
        raise Input_Error(f"{path}: {e.strerror}") from None


# ------------------------------------------------------- the reference placement

class Block:
    """A block as the reference placement has it: lower-left corner, size as placed."""

    def __init__(self, name, x, y, w, h, orientation, soft):
        self.name, self.x, self.y, self.w, self.h = name, x, y, w, h
        self.orientation, self.soft = orientation, soft

    @property
    def x1(self):
        return self.x + self.w

    @property
    def y1(self):
        return self.y + self.h


def number(text):
    v = float(text)
    if not math.isfinite(v):
        raise ValueError(text)
    return v


def read_placement(path, sizes, pads):
    """The blocks of the design in the design's order, placed as the .pl says."""
    placed = {}
    try:
        f = open(path)
    except OSError as e:
        raise Input_Error(f"{path}: {e.strerror}") from None
    with f:
        first = True
        for at, text in enumerate(f, 1):
            body, _, comment = text.partition("#")
            t = body.split()
            if not t:
                continue
            if first and t[0] in ("UCLA", "UCSC", "UMICH"):
                first = False
                continue
            first = False
            if len(t) < 3:
                raise Input_Error(f"{path}:{at}: expected 'NAME X Y [: ORIENTATION] [/FIXED]'")
            name = t[0]
            if name in pads:
                continue
            if name not in sizes:
                raise Input_Error(f"{path}:{at}: '{name}' is no block of the design")
            if name in placed:
                raise Input_Error(f"{path}:{at}: '{name}' placed twice")
            try:
                x, y = number(t[1]), number(t[2])
            except ValueError:
                raise Input_Error(f"{path}:{at}: bad coordinates '{t[1]} {t[2]}'") from None
            orientation = "N"
            rest = t[3:]
            if rest and rest[0] == ":":
                if len(rest) < 2 or rest[1] not in ORIENTATIONS:
                    raise Input_Error(f"{path}:{at}: expected an orientation after ':'")
                orientation = rest[1]
                rest = rest[2:]
            if rest and rest[0] in ("/FIXED", "/FIXED_NI"):
                rest = rest[1:]
            if rest:
                raise Input_Error(f"{path}:{at}: unexpected '{rest[0]}' after the position of '{name}'")
            soft = sizes[name] is None
            if soft:
                m = re.match(r"\s*(\S+)\s+x\s+(\S+)", comment)
                try:
                    w, h = (number(m.group(1)), number(m.group(2))) if m else (0, 0)
                except ValueError:
                    w = h = 0
                if w <= 0 or h <= 0:
                    raise Input_Error(f"{path}:{at}: soft block '{name}' without its size ('# W x H', as fplan writes)")
            else:
                w, h = sizes[name]
                if orientation in TURNED:
                    w, h = h, w
            placed[name] = Block(name, x, y, w, h, orientation, soft)
    missing = [n for n in sizes if n not in placed]
    if missing:
        raise Input_Error(f"{path}: block '{missing[0]}' is not placed" +
                          (f" (nor {len(missing) - 1} more)" if len(missing) > 1 else ""))
    return [placed[n] for n in sizes]


def overlap(a0, a1, b0, b1):
    """Length the intervals [a0, a1] and [b0, b1] share (negative: their gap)."""
    return min(a1, b1) - max(a0, b0)


def check_reference(path, blocks, width, height):
    """Constraints drawn from an illegal placement could not be met: refuse it."""
    for b in blocks:
        if b.x < -EPS or b.y < -EPS or b.x1 > width + EPS or b.y1 > height + EPS:
            raise Input_Error(f"{path}: '{b.name}' at ({num(b.x)}, {num(b.y)}) as {num(b.w)} x {num(b.h)} "
                              f"is not within the outline {num(width)} x {num(height)}")
    order = sorted(blocks, key=lambda b: b.x)
    for i, a in enumerate(order):
        for b in order[i + 1:]:
            if b.x >= a.x1 - EPS:
                break
            if overlap(a.x, a.x1, b.x, b.x1) > EPS and overlap(a.y, a.y1, b.y, b.y1) > EPS:
                raise Input_Error(f"{path}: '{a.name}' and '{b.name}' overlap: not a legal placement")


def spread(blocks, width, height):
    """The placement spread over the outline, in place. A compact placement
    keeps its whitespace in bands along the far edges: fixed blocks drawn from
    it form a tight packing, blocks touch (no halo), and nothing touches those
    edges. Each block moves right by g times its rank: the most blocks that
    end, one after another, at or before its left side (and up likewise), g
    the most that keeps every block inside, on the finest grid (1, 1/2, 1/4,
    ... 1/1000 of a unit) that all corners and sizes are on. Two blocks apart
    in x (or y) end at least g apart. Then each block with nothing right of it
    (above it) slides to the right (top) edge."""
    def on(v, k):
        return abs(v * k - round(v * k)) <= EPS * k
    per_unit = next((k for k in (1, 2, 4, 5, 8, 10, 20, 100, 1000)
                     if all(on(v, k) for b in blocks for v in (b.x, b.y, b.w, b.h))), 0)
    for across in (True, False):
        start = (lambda b: b.x) if across else (lambda b: b.y)
        end = (lambda b: b.x1) if across else (lambda b: b.y1)
        order = sorted(blocks, key=start)
        rank = {}
        for i, b in enumerate(order):
            rank[id(b)] = max([rank[id(a)] + 1 for a in order[:i] if end(a) <= start(b) + EPS] + [0])
        most = max(rank.values(), default=0)
        room = (width if across else height) - max((end(b) for b in blocks), default=0)
        g = room / most if most > 0 and room > 0 else 0.0
        if per_unit:
            g = math.floor(g * per_unit + EPS) / per_unit
        for b in blocks:
            if across:
                b.x += rank[id(b)] * g
            else:
                b.y += rank[id(b)] * g
    for across in (True, False):
        for b in sorted(blocks, key=lambda b: -(b.x1 if across else b.y1)):
            if across and not any(o is not b and o.x >= b.x1 - EPS and overlap(b.y, b.y1, o.y, o.y1) > EPS
                                  for o in blocks):
                b.x = max(b.x, width - b.w)
            if not across and not any(o is not b and o.y >= b.y1 - EPS and overlap(b.x, b.x1, o.x, o.x1) > EPS
                                      for o in blocks):
                b.y = max(b.y, height - b.h)


def placement_text(blocks):
    """The blocks as a placement file fplan and fplan-check read."""
    lines = ["UCLA pl 1.0"]
    for b in blocks:
        line = f"{b.name}\t{num(b.x)}\t{num(b.y)}\t: {b.orientation}"
        if b.soft:
            line += f" # {num(b.w)} x {num(b.h)}"
        lines.append(line)
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------- drawing

def touches(b, edge, width, height):
    return {"left": abs(b.x) <= EPS, "bottom": abs(b.y) <= EPS,
            "right": abs(b.x1 - width) <= EPS, "top": abs(b.y1 - height) <= EPS}[edge]


def facing(a, b, reach):
    """Rectangles whose sides face each other over a positive length at most
    `reach` apart (or that overlap)."""
    ox, oy = overlap(a.x, a.x1, b.x, b.x1), overlap(a.y, a.y1, b.y, b.y1)
    return (ox > EPS and oy > -reach - EPS) or (oy > EPS and ox > -reach - EPS)


def in_contact(a, b):
    """Rectangles that share a piece of side of positive length (or overlap)."""
    return facing(a, b, 0.0)


class Drawing:
    """One drawing of a constraint set: the choices and what fell short."""

    def __init__(self, blocks, width, height, rng):
        self.blocks, self.width, self.height, self.rng = blocks, width, height, rng
        self.boundary = {}   # name -> edge or corner
        self.fixed = []      # blocks
        self.groups = []     # lists of names
        self.regions = {}    # name -> rect
        self.blockages = []  # rects
        self.flip = []       # names
        self.halo = None
        self.notes = []

    def short(self, what, got, asked, why):
        if got < asked:
            self.notes.append(f"{what}: {got} of {asked} asked ({why})")

    def draw_boundary(self, per_edge, corners):
        W, H = self.width, self.height
        if corners:
            for corner in CORNERS:
                ya, xa = corner.split("-")
                pool = [b for b in self.blocks if b.name not in self.boundary
                        and touches(b, ya, W, H) and touches(b, xa, W, H)]
                if pool:
                    self.boundary[self.rng.choice(pool).name] = corner
                else:
                    self.notes.append(f"{corner} corner: no block sits in it")
        for edge in EDGES:
            pool = [b for b in self.blocks if b.name not in self.boundary and touches(b, edge, W, H)]
            chosen = self.rng.sample(pool, min(per_edge, len(pool)))
            for b in chosen:
                self.boundary[b.name] = edge
            self.short(f"{edge} edge", len(chosen), per_edge, "no more blocks touch it")

    def draw_fixed(self, count):
        # Blocks with no edge first: a fixed block's edge says nothing more.
        free = [b for b in self.blocks if b.name not in self.boundary]
        chosen = self.rng.sample(free, min(count, len(free)))
        if len(chosen) < count:
            edged = [b for b in self.blocks if b.name in self.boundary]
            chosen += self.rng.sample(edged, min(count - len(chosen), len(edged)))
        self.fixed = sorted(chosen, key=self.blocks.index)
        self.short("fixed blocks", len(self.fixed), count, "the design has no more")

    def slide_to(self, b, a):
        """Slides b straight toward a, across the gap between their facing
        sides, when that leaves it overlapping nothing; whether it moved."""
        if overlap(a.y, a.y1, b.y, b.y1) > EPS:
            dx, dy = (a.x1 - b.x if b.x >= a.x1 else a.x - b.x1), 0
        elif overlap(a.x, a.x1, b.x, b.x1) > EPS:
            dx, dy = 0, (a.y1 - b.y if b.y >= a.y1 else a.y - b.y1)
        else:
            return False
        x, y = b.x + dx, b.y + dy
        for o in self.blocks:
            if o is not b and overlap(x, x + b.w, o.x, o.x1) > EPS and overlap(y, y + b.h, o.y, o.y1) > EPS:
                return False
        b.x, b.y = x, y
        return True

    def draw_groups(self, count, size, reach=0.0):
        """Groups grown over contacts; with `reach`, also over blocks whose
        facing sides lie at most that far apart (a spread placement), each
        such block slid to touch when nothing is in its way (never a
        boundary block)."""
        taken = {b.name for b in self.fixed}
        contacts = {b.name: [] for b in self.blocks}
        by_name = {b.name: b for b in self.blocks}
        order = sorted(self.blocks, key=lambda b: b.x)
        for i, a in enumerate(order):
            for b in order[i + 1:]:
                if b.x > a.x1 + reach + EPS:
                    break
                if facing(a, b, reach):
                    contacts[a.name].append(b.name)
                    contacts[b.name].append(a.name)
        index = {b.name: k for k, b in enumerate(self.blocks)}
        for name in contacts:  # in the design's order, for a seed's sake
            contacts[name].sort(key=index.get)
        for _ in range(count):
            group = None
            starts = [b.name for b in self.blocks if b.name not in taken]
            self.rng.shuffle(starts)
            for start in starts:
                members = [start]
                slid = []  # (block, x, y) before a slide, undone should the group fall short
                while len(members) < size:
                    # A step from a member drawn at random to a free block it touches.
                    steps = [(m, n) for m in members for n in contacts[m] if n not in taken and n not in members]
                    while steps:
                        m, n = self.rng.choice(steps)
                        b = by_name[n]
                        if in_contact(by_name[m], b):
                            break
                        before = (b, b.x, b.y)
                        if n not in self.boundary and self.slide_to(b, by_name[m]):
                            slid.append(before)
                            break
                        steps.remove((m, n))
                    if not steps:
                        break
                    members.append(n)
                if len(members) == size:
                    group = members
                    break
                for b, x, y in reversed(slid):
                    b.x, b.y = x, y
            if group is None:
                break
            taken.update(group)
            self.groups.append(group)
        self.short(f"groups of {size}", len(self.groups), count, "no more free blocks touch as many")

    def draw_regions(self, count, growth):
        fixed = {b.name for b in self.fixed}
        grouped = {n for g in self.groups for n in g}
        # Blocks with no other constraint first.
        free = [b for b in self.blocks if b.name not in fixed | grouped and b.name not in self.boundary]
        chosen = self.rng.sample(free, min(count, len(free)))
        if len(chosen) < count:
            rest = [b for b in self.blocks if b.name not in fixed and b not in chosen]
            chosen += self.rng.sample(rest, min(count - len(chosen), len(rest)))
        W, H = self.width, self.height
        for b in sorted(chosen, key=self.blocks.index):
            gx, gy = growth * W, growth * H
            x0 = max(0.0, math.floor(b.x - self.rng.uniform(0, gx)))
            y0 = max(0.0, math.floor(b.y - self.rng.uniform(0, gy)))
            x1 = min(W, math.ceil(b.x1 + self.rng.uniform(0, gx)))
            y1 = min(H, math.ceil(b.y1 + self.rng.uniform(0, gy)))
            self.regions[b.name] = [min(x0, b.x), min(y0, b.y), max(x1, b.x1), max(y1, b.y1)]
        self.short("regions", len(self.regions), count, "every other block is fixed")

    def empty_rectangles(self, obstacles, samples):
        """Rectangles of the outline that overlap no obstacle, each as far right
        and up as it goes from a lower-left corner on x = 0 or an obstacle's
        right side and y = 0 or an obstacle's top (where the largest empty
        rectangles have theirs); at most samples corners, drawn at random."""
        W, H = self.width, self.height
        xs = sorted({0.0} | {r[2] for r in obstacles if r[2] < W - EPS})
        ys = sorted({0.0} | {r[3] for r in obstacles if r[3] < H - EPS})
        corners = [(x, y) for x in xs for y in ys]
        if len(corners) > samples:
            corners = self.rng.sample(corners, samples)
        by_left = sorted(obstacles) + [(W, 0.0, W, H)]  # the outline's right side ends every sweep
        found = set()
        for x0, y0 in corners:
            top = H  # the least bottom of an obstacle above the corner, over [x0, x1]
            for r in by_left:
                if r[0] > x0 + EPS and top > y0 + EPS:
                    found.add((x0, y0, r[0], top))
                if r[2] <= x0 + EPS or r[3] <= y0 + EPS:
                    continue  # left of the corner, or below it
                top = min(top, max(r[1], y0))
                if top <= y0 + EPS:
                    break
        return sorted(found)

    def draw_blockages(self, count, samples, least_share, scale, most_share=0.02):
        """Each blockage in one of the largest empty rectangles left by the
        blocks and the blockages drawn before it."""
        W, H = self.width, self.height
        obstacles = [(b.x, b.y, b.x1, b.y1) for b in self.blocks]
        while len(self.blockages) < count:
            useful = [r for r in self.empty_rectangles(obstacles, samples)
                      if (r[2] - r[0]) * (r[3] - r[1]) >= least_share * W * H]
            if not useful:
                break
            useful.sort(key=lambda r: (-(r[2] - r[0]) * (r[3] - r[1]), r))
            part = self.part_of(self.rng.choice(useful[:4]), scale, most_share * W * H)
            self.blockages.append(part)
            obstacles.append(tuple(part))
        self.short("blockages", len(self.blockages), count,
                   f"no more empty rectangles of {least_share:.1%} of the outline")

    def part_of(self, rect, scale, most_area):
        """A random part of rect, sides from scale to 1 of its own, cut to at
        most most_area and sides at most 4 to 1, whole units where it has room."""
        x0, y0, x1, y1 = rect
        w = (x1 - x0) * self.rng.uniform(scale, 1)
        h = (y1 - y0) * self.rng.uniform(scale, 1)
        w, h = min(w, 4 * h), min(h, 4 * w)
        if w * h > most_area:
            cut = math.sqrt(most_area / (w * h))
            w, h = w * cut, h * cut
        px = x0 + self.rng.uniform(0, x1 - x0 - w)
        py = y0 + self.rng.uniform(0, y1 - y0 - h)
        part = [px, py, px + w, py + h]
        whole = [math.ceil(part[0]), math.ceil(part[1]), math.floor(part[2]), math.floor(part[3])]
        if whole[2] > whole[0] and whole[3] > whole[1]:
            part = [max(whole[0], x0), max(whole[1], y0), min(whole[2], x1), min(whole[3], y1)]
        return part

    def draw_orientations(self, share):
        count = round(share * len(self.blocks))
        pool = [b for b in self.blocks if b.orientation in FLIP_ORIENTATIONS]
        chosen = self.rng.sample(pool, min(count, len(pool)))
        self.flip = [b.name for b in self.blocks if b in chosen]
        self.short("policy flip", len(self.flip), count, "no more blocks are placed N, S, FN or FS")

    def find_halo(self, share):
        """The largest h with no two footprints grown by h overlapping (outside a group):
        two blocks keep 2h apart in x or in y, so h is the least of their larger gap / 2."""
        group_of = {n: k for k, g in enumerate(self.groups) for n in g}
        least, pair = math.inf, None
        order = sorted(self.blocks, key=lambda b: b.x)
        for i, a in enumerate(order):
            for b in order[i + 1:]:
                if b.x - a.x1 >= least * 2:
                    break  # as far in x at least: no closer pair from here
                if a.name in group_of and group_of[a.name] == group_of.get(b.name):
                    continue
                gap = max(-overlap(a.x, a.x1, b.x, b.x1), -overlap(a.y, a.y1, b.y, b.y1)) / 2
                if gap < least:
                    least, pair = gap, (a.name, b.name)
        if pair is None:
            self.notes.append("halo: no two blocks outside one group")
        elif least <= EPS:
            self.notes.append(f"halo: none, '{pair[0]}' and '{pair[1]}' touch")
        else:
            self.halo = least * share


# ---------------------------------------------------------------- writing

def num(v):
    """A JSON number: whole numbers without a fraction."""
    if float(v).is_integer():
        return str(int(v))
    return repr(float(v))


def text_of(d):
    """The set as JSON in the documented key order, an entry a line."""
    q = lambda s: '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'
    rect = lambda r: "[" + ", ".join(num(v) for v in r) + "]"
    parts = []

    def listed(key, items, opening, closing):
        parts.append(f"  {q(key)}: {opening}\n" + ",\n".join("    " + i for i in items) + f"\n  {closing}")

    if d.fixed:
        items = []
        for b in d.fixed:
            s = f'{{"block": {q(b.name)}, "x": {num(b.x)}, "y": {num(b.y)}, "orientation": {q(b.orientation)}'
            if b.soft:
                s += f', "width": {num(b.w)}, "height": {num(b.h)}'
            items.append(s + "}")
        listed("fixed", items, "[", "]")
    if d.halo is not None:
        parts.append(f'  "halo": {{"default": [{num(d.halo)}, {num(d.halo)}]}}')
    if d.blockages:
        listed("blockages", [rect(r) for r in d.blockages], "[", "]")
    if d.boundary:
        names = sorted(d.boundary, key=[b.name for b in d.blocks].index)
        listed("boundary", [f"{q(n)}: {q(d.boundary[n])}" for n in names], "{", "}")
    if d.regions:
        listed("regions", [f"{q(n)}: {rect(r)}" for n, r in d.regions.items()], "{", "}")
    if d.groups:
        listed("groups", ["[" + ", ".join(q(n) for n in g) + "]" for g in d.groups], "[", "]")
    if d.flip:
        # The policy most blocks take is the default.
        flip = set(d.flip)
        default, other = ("flip", "any") if 2 * len(flip) > len(d.blocks) else ("any", "flip")
        names = [b.name for b in d.blocks if (b.name in flip) == (default == "any")]
        blocks = ", ".join(f"{q(n)}: {q(other)}" for n in names)
        parts.append(f'  "orientation": {{"default": {q(default)}, "blocks": {{{blocks}}}}}')
    return "{\n" + ",\n".join(parts) + "\n}\n"


def write_whole(path, text):
    """Writes path through a file beside it: nothing half-written. A path that
    is no regular file (a FIFO, a device) is written as it is: a rename would
    put a file in its place."""
    if os.path.exists(path) and not os.path.isfile(path) and not os.path.isdir(path):
        with open(path, "w") as f:
            f.write(text)
        return
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".make_constraints.")
    try:
        with os.fdopen(fd, "w") as f:
            f.write(text)
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def summary(d):
    counts = {}
    for where in d.boundary.values():
        counts[where] = counts.get(where, 0) + 1
    edges = ", ".join(f"{w} {counts[w]}" for w in EDGES + CORNERS if w in counts) or "none"
    halo = f", halo {num(d.halo)}" if d.halo is not None else ""
    return (f"{len(d.fixed)} fixed, boundary {len(d.boundary)} ({edges}), {len(d.groups)} groups, "
            f"{len(d.regions)} regions, {len(d.blockages)} blockages, {len(d.flip)} of {len(d.blocks)} flip{halo}")


# ---------------------------------------------------------------- the program

def count(text):
    v = int(text)
    if v < 0:
        raise argparse.ArgumentTypeError("must be 0 or more")
    return v


def share(text):
    v = float(text)
    if not 0 <= v <= 1:
        raise argparse.ArgumentTypeError("must lie in [0, 1]")
    return v


def outline(text):
    try:
        w, h = (float(v) for v in text.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError("expected W,H") from None
    if not (0 < w <= 1e9 and 0 < h <= 1e9):
        raise argparse.ArgumentTypeError("W and H must lie in (0, 1e9]")
    return w, h


def parse_args(argv):
    p = argparse.ArgumentParser(prog="make_constraints.py", description=__doc__.splitlines()[0])
    p.add_argument("design", help="Bookshelf BASE or BASE.blocks, or a module file (.yal)")
    p.add_argument("placement", help="a legal placement of the design in the outline, as fplan writes it (.pl)")
    p.add_argument("--outline", type=outline, required=True, metavar="W,H", help="the outline [0,W] x [0,H]")
    p.add_argument("-s", "--seed", type=int, default=1, help="seed of the drawing (default 1)")
    p.add_argument("--edge", type=count, default=7, metavar="N", help="blocks on each outline edge (default 7)")
    p.add_argument("--corners", action=argparse.BooleanOptionalAction, default=True,
                   help="a block in each corner (default on)")
    p.add_argument("--groups", type=count, default=3, metavar="G", help="groups (default 3)")
    p.add_argument("--group-size", type=count, default=3, metavar="K", help="blocks of each group, 2 or more (default 3)")
    p.add_argument("--fixed", type=count, default=10, metavar="P", help="fixed blocks (default 10)")
    p.add_argument("--blockages", type=count, default=2, metavar="B", help="blockages (default 2)")
    p.add_argument("--regions", type=count, default=2, metavar="R", help="blocks in regions (default 2)")
    p.add_argument("--flip-share", type=share, default=0.8,
                   help="share of the blocks given policy flip, among those placed N, S, FN or FS (default 0.8)")
    p.add_argument("--halo", action="store_true", help="the largest default halo the placement keeps")
    p.add_argument("--halo-share", type=share, default=1.0, help="with --halo: that halo times this (default 1)")
    p.add_argument("--region-growth", type=share, default=0.25,
                   help="a region's most growth on each side, as a share of the outline (default 0.25)")
    p.add_argument("--blockage-scale", type=share, default=0.5,
                   help="a blockage's least side as a share of the empty rectangle it is drawn in (default 0.5)")
    p.add_argument("--blockage-area", type=share, default=0.005,
                   help="least area of an empty rectangle to draw a blockage in, as a share of the outline (default 0.005)")
    p.add_argument("--blockage-most", type=share, default=0.02,
                   help="most area of a blockage, as a share of the outline (default 0.02)")
    p.add_argument("--corner-samples", type=count, default=4000,
                   help="most corners tried for empty rectangles (default 4000)")
    p.add_argument("--spread", metavar="OUT.pl",
                   help="first spread the placement over the outline (even gaps between blocks, blocks with nothing "
                        "beyond them slid to the right and top edges), draw from that, and write it to OUT.pl")
    p.add_argument("-o", "--out", help="write the JSON into this file (default: standard output)")
    p.add_argument("--check", action="store_true",
                   help="then check the placement against the file with fplan-check and report")
    p.add_argument("--fplan-check", default=os.environ.get("FPLAN_CHECK_EXE", "fplan-check"),
                   help="the fplan-check program (default $FPLAN_CHECK_EXE, else fplan-check on the path)")
    p.add_argument("-q", "--quiet", action="store_true", help="say nothing but errors")
    args = p.parse_args(argv)
    if args.groups and args.group_size < 2:
        p.error("--group-size must be 2 or more")
    if args.blockage_scale <= 0:
        p.error("--blockage-scale must lie in (0, 1]")
    return args


def run_check(args, json_path):
    width, height = args.outline
    command = [args.fplan_check, args.design, args.spread or args.placement, "--constraints", json_path,
               "--outline", f"{num(width)},{num(height)}"]
    try:
        done = subprocess.run(command, capture_output=True, text=True)
    except OSError as e:
        raise Input_Error(f"{args.fplan_check}: {e.strerror}") from None
    said = (done.stdout + done.stderr).strip()
    if done.returncode != 0:
        print(f"{PROG}: fplan-check finds the reference placement missing the constraints "
              f"(status {done.returncode}):\n{said}", file=sys.stderr)
        return 1
    if not args.quiet:
        print(f"{PROG}: fplan-check: {said.splitlines()[-1] if said else 'passed'}", file=sys.stderr)
    return 0


def main(argv):
    args = parse_args(argv)
    try:
        sizes, pads = read_design(args.design)
        blocks = read_placement(args.placement, sizes, pads)
        width, height = args.outline
        check_reference(args.placement, blocks, width, height)
        if args.spread:
            spread(blocks, width, height)
        d = Drawing(blocks, width, height, random.Random(args.seed))
        d.draw_boundary(args.edge, args.corners)
        d.draw_fixed(args.fixed)
        d.draw_groups(args.groups, args.group_size, 0.1 * max(width, height) if args.spread else 0.0)
        d.draw_regions(args.regions, args.region_growth)
        d.draw_blockages(args.blockages, args.corner_samples, args.blockage_area, args.blockage_scale,
                         args.blockage_most)
        d.draw_orientations(args.flip_share)
        if args.halo:
            d.find_halo(args.halo_share)
        text = text_of(d)
        if args.spread:  # as drawn: group members were slid together
            check_reference(args.spread, blocks, width, height)
            write_whole(args.spread, placement_text(blocks))
        if args.out:
            write_whole(args.out, text)
        else:
            sys.stdout.write(text)
            sys.stdout.flush()
        if not args.quiet:
            for note in d.notes:
                print(f"{PROG}: {note}", file=sys.stderr)
            print(f"{PROG}: {summary(d)}", file=sys.stderr)
        if not args.check:
            return 0
        if args.out:
            return run_check(args, args.out)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "constraints.json")
            write_whole(path, text)
            return run_check(args, path)
    except Input_Error as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"{PROG}: {e.filename or args.out}: {e.strerror}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
