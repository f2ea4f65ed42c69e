"""Independent check of an fplan result against its module file.

Reads the module file itself (modules, pins, the parent's pads, the
network), then takes a run's rectangle file and Bookshelf .pl: every module
must sit at its size in its orientation, at or above zero, overlapping no
other; the chip is the rectangles' bounding box; and the half-perimeter wire
length is recomputed from the pin offsets (a module turned a quarter turn
anticlockwise takes its pin (x, y) to (width - y, x), width being its width
as placed; a mirror then takes x to width - x, or y to height - y, in the
module as placed) and the pads scaled from the parent's outline to the chip.

Orientations (Bookshelf): N as read, W turned; FN mirrored in x, FS in y, S
in both; FW turned and mirrored in x, FE turned and mirrored in y, E turned
and mirrored in both.
"""

import re


class Design:
    """A module file: sizes and pins of the placeable modules, the parent's
    outline and pads, and the nets as lists of (module, pin), module -1
    being the parent."""

    def __init__(self, path):
        text = open(path, errors="replace").read()
        text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
        self.names, self.sizes, self.pins = [], [], []
        self.parent_size, self.pads = (0, 0), []
        net_of = {}  # (module, pin) -> net name; a later instance line overrides
        module = None  # (name, corner, pins list, is parent)
        in_io = in_net = False
        for statement in text.split(";"):
            words = statement.split()
            if not words:
                continue
            key = words[0]
            if in_io:
                if key == "ENDIOLIST":
                    in_io = False
                    continue
                x = int(words[2]) - module["corner"][0] if len(words) > 2 else -1 - module["corner"][0]
                y = int(words[3]) - module["corner"][1] if len(words) > 3 else -1 - module["corner"][1]
                module["pins"].append((words[0], x, y))
                continue
            if in_net:
                if key == "ENDNETWORK":
                    in_net = False
                    continue
                target = self.names.index(words[1])
                for k, net in enumerate(words[2:]):
                    if k < len(self.pins[target]):
                        net_of[(target, k)] = net
                continue
            if key == "MODULE":
                module = {"name": words[1], "corner": (0, 0), "size": (0, 0), "pins": [], "parent": False}
            elif key == "TYPE":
                module["parent"] = words[1] == "PARENT"
            elif key == "DIMENSIONS":
                xs, ys = list(map(int, words[1::2])), list(map(int, words[2::2]))
                module["corner"] = (min(xs), min(ys))
                module["size"] = (max(xs) - min(xs), max(ys) - min(ys))
            elif key == "IOLIST":
                in_io = True
            elif key == "NETWORK":
                in_net = True
            elif key == "ENDMODULE" and module is not None:
                if module["parent"]:
                    self.parent_size = module["size"]
                    self.pads = [(x, y) for _, x, y in module["pins"]]
                    for k, (name, _, _) in enumerate(module["pins"]):
                        net_of[(-1, k)] = name
                    break
                self.names.append(module["name"])
                self.sizes.append(module["size"])
                self.pins.append([(x, y) for _, x, y in module["pins"]])
        self.nets = {}
        for ref, net in net_of.items():
            self.nets.setdefault(net, []).append(ref)
        self.module_area = sum(w * h for w, h in self.sizes)


def _scaled(p, size, outline):
    """p * size / outline truncated towards zero, as integer division in C++."""
    if outline <= 0:
        return 0
    q = abs(p * size) // outline
    return q if p * size >= 0 else -q


def read_rect(path, count):
    """(area, wire, rectangles) of the first block of a rectangle file."""
    lines = open(path).read().split("\n")
    area, wire, n = int(lines[1]), int(lines[2]), int(lines[3])
    if n != count:
        raise ValueError(f"{path}: {n} rectangles for {count} modules")
    rects = [tuple(map(int, lines[4 + k].split())) for k in range(n)]
    return area, wire, rects


# orientation: (turned, mirrored in x, mirrored in y), as placed
ORIENTATIONS = {
    "N": (False, False, False), "FN": (False, True, False), "FS": (False, False, True), "S": (False, True, True),
    "W": (True, False, False), "FW": (True, True, False), "FE": (True, False, True), "E": (True, True, True),
}


def read_pl(path, names):
    """{name: (x, y, (turned, mirror x, mirror y))} from a Bookshelf .pl
    file; an unknown orientation reads as None."""
    placed = {}
    for line in open(path):
        words = line.split()
        if len(words) >= 5 and words[3] == ":" and words[0] in names:
            placed[words[0]] = (int(words[1]), int(words[2]), ORIENTATIONS.get(words[4]))
    return placed


def check(design, rect_path, pl_path, width, height, wire):
    """Problems of one result (empty when it is legal and its figures hold);
    also returns the recomputed wire length."""
    problems = []
    area, rect_wire, rects = read_rect(rect_path, len(design.sizes))
    placed = read_pl(pl_path, set(design.names))
    orient = []
    for k, ((x, y, rx, ry), (w, h), name) in enumerate(zip(rects, design.sizes, design.names)):
        px, py, o = placed.get(name, (None, None, (False, False, False)))
        if o is None:
            problems.append(f"module {name}: unknown orientation")
            o = (False, False, False)
        orient.append(o)
        t = o[0]
        if (px, py) != (x, y):
            problems.append(f"module {name}: .pl corner ({px}, {py}) differs from the rectangle's ({x}, {y})")
        if (rx - x, ry - y) != ((h, w) if t else (w, h)):
            problems.append(f"module {name}: {rx - x} x {ry - y} placed, {w} x {h} {'turned' if t else 'as read'}")
        if x < 0 or y < 0:
            problems.append(f"module {name} starts below zero")
    order = sorted(range(len(rects)), key=lambda k: rects[k][0])
    for i, a in enumerate(order):  # sweep in x: only pairs that overlap in x
        ax, ay, arx, ary = rects[a]
        for b in order[i + 1:]:
            bx, by, brx, bry = rects[b]
            if bx >= arx:
                break
            if max(ay, by) < min(ary, bry):
                problems.append(f"modules {design.names[a]} and {design.names[b]} overlap")
    chip_w = max((r[2] for r in rects), default=0)
    chip_h = max((r[3] for r in rects), default=0)
    if (chip_w, chip_h) != (width, height) or area != chip_w * chip_h:
        problems.append(f"chip {chip_w} x {chip_h}, reported {width} x {height}, area {area}")
    pw, ph = design.parent_size
    total = 0
    for refs in design.nets.values():
        xs, ys = [], []
        for mod, pin in refs:
            if mod < 0:
                px, py = design.pads[pin]
                xs.append(_scaled(px, width, pw))
                ys.append(_scaled(py, height, ph))
                continue
            x, y, rx, ry = rects[mod]
            px, py = design.pins[mod][pin]
            turned, mirror_x, mirror_y = orient[mod]
            lx, ly = ((rx - x) - py, px) if turned else (px, py)
            if mirror_x:
                lx = (rx - x) - lx
            if mirror_y:
                ly = (ry - y) - ly
            xs.append(x + lx)
            ys.append(y + ly)
        total += max(xs) - min(xs) + max(ys) - min(ys)
    if total != wire or total != rect_wire:
        problems.append(f"wire recomputed {total}, reported {wire}, in the rectangle file {rect_wire}")
    return problems, total
