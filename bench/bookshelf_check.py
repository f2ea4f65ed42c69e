"""Independent check of an fplan placement of a Bookshelf design.

Reads the design's own .blocks, .nets and .pl, and the .pl and .rect fplan
wrote (-o BASE), with code of its own: every block inside the outline
[0, W] x [0, H], no two blocks overlapping, hard blocks at their size (turned
or not, by the .pl orientation), soft blocks at their area to 0.5 % more (the
worst relative error is reported) and with an aspect (height / width) within
their range, every orientation one of Bookshelf's eight. Numbers are read as
exact decimals (fplan writes sizes and corners of a design whose soft blocks
need a finer grid as decimals such as 2369.25), and compared exactly.

Wire length: half-perimeter per net, a block's pin at its centre plus the
net's offset if given (percent of the block's size or absolute, turned and
mirrored with the block; a soft block's absolute offsets are taken on the
square of its area and scaled to its shape). Pads in two models:
"given", where the design's .pl puts them; "outline", the pad frame (the
bounding box of the terminals on nets) scaled onto the outline [0, W] x [0, H].
"""

import math
from fractions import Fraction

# orientation: (turned a quarter turn anticlockwise, mirrored in x, mirrored in y), as placed
ORIENTATIONS = {
    "N": (False, False, False), "FN": (False, True, False), "FS": (False, False, True), "S": (False, True, True),
    "W": (True, False, False), "FW": (True, True, False), "FE": (True, False, True), "E": (True, True, True),
}
PAD_MODELS = ("given", "outline")


def _lines(path):
    """Words of each line, comments and the banner left out."""
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0]
            words = line.replace(":", " : ").replace("(", " ( ").replace(")", " ) ").replace(",", " , ").split()
            if words and words[0] != "UCLA":
                yield words


class Bookshelf_Design:
    """Blocks (hard: width, height; soft: area and aspect range), terminals
    with their .pl positions, and nets as lists of (name, offset or None)."""

    def __init__(self, base):
        self.base = base
        self.hard = {}  # name -> (w, h)
        self.soft = {}  # name -> (area, min aspect, max aspect)
        self.order = []  # block names in file order
        self.terminals = set()
        for w in _lines(base + ".blocks"):
            if len(w) >= 2 and w[1] == "hardrectilinear":
                xs = [Fraction(w[k]) for k in range(4, len(w), 5) if w[k - 1] == "("]
                ys = [Fraction(w[k + 2]) for k in range(4, len(w), 5) if w[k - 1] == "("]
                self.hard[w[0]] = (max(xs) - min(xs), max(ys) - min(ys))
                self.order.append(w[0])
            elif len(w) >= 5 and w[1] == "softrectangular":
                self.soft[w[0]] = (Fraction(w[2]), Fraction(w[3]), Fraction(w[4]))
                self.order.append(w[0])
            elif len(w) >= 2 and w[1] == "terminal":
                self.terminals.add(w[0])
        self.area = float(sum(w * h for w, h in self.hard.values()) + sum(s[0] for s in self.soft.values()))
        self.nets = []
        for w in _lines(base + ".nets"):
            if w[0] == "NetDegree":
                self.nets.append([])
            elif w[0] in ("NumNets", "NumPins"):
                continue
            elif self.nets and (w[0] in self.hard or w[0] in self.soft or w[0] in self.terminals):
                offset = None
                if ":" in w:
                    at = w.index(":")
                    dx, dy = w[at + 1], w[at + 2]
                    percent = dx.startswith("%")
                    offset = (float(dx.lstrip("%")), float(dy.lstrip("%")), percent)
                self.nets[-1].append((w[0], offset))
        self.pads = {}
        for w in _lines(base + ".pl"):
            if len(w) >= 3 and w[0] in self.terminals:
                self.pads[w[0]] = (float(w[1]), float(w[2]))
        on_nets = {name for net in self.nets for name, _ in net if name in self.terminals}
        xs = [self.pads[p][0] for p in on_nets if p in self.pads]
        ys = [self.pads[p][1] for p in on_nets if p in self.pads]
        self.pad_frame = (min(xs), min(ys), max(xs), max(ys)) if xs else None


def read_placement(base):
    """fplan's output: {name: (x, y, orientation name)} from BASE.pl and the
    rectangles (x, y, x1, y1) of BASE.rect in .blocks order."""
    placed = {}
    for w in _lines(base + ".pl"):
        if len(w) >= 5 and w[3] == ":":
            placed[w[0]] = (Fraction(w[1]), Fraction(w[2]), w[4])
    with open(base + ".rect") as f:
        words = f.read().split()
    # "time area wire count", then count lines "x y x1 y1"
    count = int(words[3])
    rects = [tuple(Fraction(v) for v in words[4 + 4 * k:8 + 4 * k]) for k in range(count)]
    return placed, rects


def check(design, base, outline):
    """Problems of fplan's placement BASE (.pl, .rect) of `design` in the
    outline (W, H) or None, and its figures: chip width and height, the
    number of blocks reaching beyond the outline (a placement that does not
    fit is no fault of the files), the worst relative soft area error and
    the wire length in each pad model."""
    problems = []
    placed, rects = read_placement(base)
    if len(rects) != len(design.order):
        return [f"{len(rects)} rectangles for {len(design.order)} blocks"], {}
    boxes = {}
    worst_area = 0.0
    outside = 0  # blocks reaching beyond the outline
    for name, (x, y, x1, y1) in zip(design.order, rects):
        w, h = x1 - x, y1 - y
        if name not in placed:
            problems.append(f"block {name} missing from the .pl")
            continue
        px, py, o = placed[name]
        if o not in ORIENTATIONS:
            problems.append(f"block {name}: orientation {o!r}")
            continue
        if (px, py) != (x, y):
            problems.append(f"block {name}: .pl corner ({_n(px)}, {_n(py)}), rectangle's ({_n(x)}, {_n(y)})")
        turned = ORIENTATIONS[o][0]
        if name in design.hard:
            hw, hh = design.hard[name]
            if (w, h) != ((hh, hw) if turned else (hw, hh)):
                problems.append(f"block {name}: {_n(w)} x {_n(h)} placed, {_n(hw)} x {_n(hh)} "
                                f"{'turned' if turned else 'as read'}")
        else:
            area, lo, hi = design.soft[name]
            if w <= 0 or h <= 0:
                problems.append(f"soft block {name}: {_n(w)} x {_n(h)}")
                continue
            worst_area = max(worst_area, float(abs(w * h - area) / area))
            if w * h < area:
                problems.append(f"soft block {name}: {_n(w)} x {_n(h)} smaller than its area {_n(area)}")
            if w * h > area * Fraction(201, 200):
                problems.append(f"soft block {name}: {_n(w)} x {_n(h)} more than 0.5 % above its area {_n(area)}")
            aspect = h / w
            if not lo <= aspect <= hi:
                problems.append(f"soft block {name}: aspect {float(aspect):.6f} outside [{_n(lo)}, {_n(hi)}]")
        if x < 0 or y < 0:
            problems.append(f"block {name} at ({_n(x)}, {_n(y)}), below zero")
        if outline and (x1 > outline[0] or y1 > outline[1]):
            outside += 1
        boxes[name] = (x, y, x1, y1, o)
    # Sort and sweep in x: only pairs that overlap in x are compared in y.
    order = sorted(boxes, key=lambda n: boxes[n][0])
    for i, a in enumerate(order):
        ax, ay, ax1, ay1, _ = boxes[a]
        for b in order[i + 1:]:
            bx, by, bx1, by1, _ = boxes[b]
            if bx >= ax1:
                break
            if max(ay, by) < min(ay1, by1):
                problems.append(f"blocks {a} and {b} overlap")
    chip_w = max((b[2] for b in boxes.values()), default=0)
    chip_h = max((b[3] for b in boxes.values()), default=0)
    figures = {"width": float(chip_w), "height": float(chip_h), "soft_area_error": worst_area, "outside": outside}
    if not problems:
        for model in PAD_MODELS:
            if model == "outline" and not outline:
                continue
            figures["wire_" + model] = wire(design, boxes, model, outline)
    return problems, figures


def _n(v):
    """An exact number as the files write it: 12, 2369.25."""
    return f"{float(v):.15g}"


def _pin(design, box, name, offset):
    x, y, x1, y1, o = box
    x, y, x1, y1 = float(x), float(y), float(x1), float(y1)
    w, h = x1 - x, y1 - y
    cx, cy = (x + x1) / 2, (y + y1) / 2
    if offset is None:
        return cx, cy
    dx, dy, percent = offset
    turned, mirror_x, mirror_y = ORIENTATIONS[o]
    # Offsets on the block as read (unturned): its width and height.
    rw, rh = (h, w) if turned else (w, h)
    if percent:
        dx, dy = dx / 100 * rw, dy / 100 * rh
    elif name in design.soft:
        side = math.ceil(math.sqrt(float(design.soft[name][0])))
        dx, dy = dx / side * rw, dy / side * rh
    if turned:  # a quarter turn anticlockwise about the centre
        dx, dy = -dy, dx
    if mirror_x:
        dx = -dx
    if mirror_y:
        dy = -dy
    return cx + dx, cy + dy


def wire(design, boxes, model, outline):
    """Half-perimeter wire length with the pads of `model`."""
    if model == "outline" and design.pad_frame:
        fx0, fy0, fx1, fy1 = design.pad_frame

        def pad(p):
            px, py = design.pads[p]
            sx = (px - fx0) / (fx1 - fx0) * outline[0] if fx1 > fx0 else outline[0] / 2
            sy = (py - fy0) / (fy1 - fy0) * outline[1] if fy1 > fy0 else outline[1] / 2
            return sx, sy
    else:
        def pad(p):
            return design.pads[p]
    total = 0.0
    for net in design.nets:
        xs, ys = [], []
        for name, offset in net:
            if name in design.terminals:
                if name not in design.pads:
                    continue
                px, py = pad(name)
            else:
                px, py = _pin(design, boxes[name], name, offset)
            xs.append(px)
            ys.append(py)
        if xs:
            total += max(xs) - min(xs) + max(ys) - min(ys)
    return total
