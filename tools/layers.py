#!/usr/bin/env python3
"""Check, and draw, the layers of the libraries from the code's includes.

Each folder's CMakeLists.txt declares its libraries and programs, their sources
and what they link. A file belongs to the library or program that compiles it
(a header to the one that compiles the .cpp of its name, or to its folder's first
library). Every include of another library's header must reach a library that
the includer links, directly or through others: no arrow runs up. Prints the
libraries level by level (each above everything it includes) and every arrow
that runs up; exits 1 when there is one.

    tools/layers.py [--quiet]
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SKIP = {"tests", "bench", "fuzz", "tools", "examples", "docs", "man", ".ci", "build"}


def targets():
    """{target: (folder, sources, links)} from every folder's CMakeLists.txt."""
    found = {}
    for cmake in sorted(ROOT.glob("*/CMakeLists.txt")):
        folder = cmake.parent.name
        if folder in SKIP or folder.startswith("build"):
            continue
        text = re.sub(r"#.*", "", cmake.read_text())
        for kind, body in re.findall(r"(add_library|add_executable|pybind11_add_module)\(([^)]*)\)", text):
            name, *rest = body.split()
            sources = [s for s in rest if s.endswith(".cpp")]
            found[name] = (folder, sources, [])
        for body in re.findall(r"target_link_libraries\(([^)]*)\)", text):
            name, *rest = body.split()
            found[name][2].extend(r for r in rest if r not in ("PUBLIC", "PRIVATE", "INTERFACE") and "::" not in r)
    return found


def owner_of(path, found):
    folder, stem = path.parent.name, path.stem
    in_folder = [t for t, (f, _, _) in found.items() if f == folder]
    for t in in_folder:
        if f"{stem}.cpp" in found[t][1] or (path.suffix == ".cpp" and path.name in found[t][1]):
            return t
    libraries = [t for t in in_folder if t not in PROGRAMS]
    return libraries[0] if libraries else None


def closure(name, found, seen=None):
    seen = set() if seen is None else seen
    for dep in found.get(name, ("", [], []))[2]:
        if dep in found and dep not in seen:
            seen.add(dep)
            closure(dep, found, seen)
    return seen


def main():
    global PROGRAMS
    found = targets()
    PROGRAMS = {t for t in found if re.search(r"add_executable\(" + re.escape(t) + r"\b",
                                              (ROOT / found[t][0] / "CMakeLists.txt").read_text())}
    arrows, up = set(), []
    for path in sorted(ROOT.glob("*/*.[ch]*")):
        if path.parent.name in SKIP or path.suffix not in (".cpp", ".h"):
            continue
        me = owner_of(path, found)
        if me is None:
            up.append(f"{path.relative_to(ROOT)}: belongs to no library")
            continue
        reach = closure(me, found)
        for inc in re.findall(r'#include "([^"]+)"', path.read_text()):
            target = ROOT / inc
            if not target.exists():
                continue
            other = owner_of(target, found)
            if other is None or other == me:
                continue
            arrows.add((me, other))
            if other not in reach:
                up.append(f"{path.relative_to(ROOT)}: includes {inc} of {other}, which {me} does not link")
    # Levels: each library one above the highest it includes.
    level = {}
    def depth(t, stack=()):
        if t in level:
            return level[t]
        if t in stack:
            return 0
        below = [depth(o, stack + (t,)) for m, o in arrows if m == t]
        level[t] = 1 + max(below, default=-1)
        return level[t]
    for t in found:
        depth(t)
    if "--quiet" not in sys.argv:
        for n in range(max(level.values()) + 1):
            row = sorted(f"{t} ({found[t][0]}/)" for t in found if level[t] == n)
            print(f"{n}: " + ", ".join(row))
    for line in up:
        print("UP: " + line)
    return 1 if up else 0


if __name__ == "__main__":
    sys.exit(main())
