#!/usr/bin/env python3
"""The constraints schema (docs/constraints.schema.json) against the documented
examples and against files it must refuse.

Every ```json block of docs/constraints.md and examples/constrained.json must
pass the schema; each of a few malformed files must fail it. Without the
jsonschema package the schema and the examples are checked as JSON only.

    constraints_schema.py SOURCE_DIR
"""
import json
import re
import sys
from pathlib import Path

# Each must fail the schema: the reader refuses them too (tests/test_constraints.cpp).
REFUSED = [
    {"fixd": []},
    {"fixed": [{"block": "bk1", "x": 0}]},
    {"fixed": [{"block": "bk1", "x": 0, "y": 0, "orientation": "Q"}]},
    {"fixed": [{"block": "bk1", "x": 0, "y": 0, "width": 30}]},
    {"fixed": [{"block": "bk1", "x": "0", "y": 0}]},
    {"fixed": [{"block": "bk1", "x": 2e9, "y": 0}]},
    {"halo": {"default": [4]}},
    {"halo": {"blocks": {"bk2": [10, -2]}}},
    {"halo": [4, 4]},
    {"blockages": [[0, 0, 10]]},
    {"boundary": {"bk3": "lft"}},
    {"regions": {"bk5": [0, 0, 1, "1"]}},
    {"groups": [["bk6"]]},
    {"groups": [["bk6", "bk6"]]},
    {"orientation": {"default": "flop"}},
    {"orientation": {"blocks": {"bk9": True}}},
    [1, 2],
]


def main():
    root = Path(sys.argv[1])
    schema = json.loads((root / "docs/constraints.schema.json").read_text())
    doc = (root / "docs/constraints.md").read_text()
    examples = [json.loads(block) for block in re.findall(r"```json\n(.*?)```", doc, re.S)]
    examples.append(json.loads((root / "examples/constrained.json").read_text()))
    if len(examples) < 3:
        print(f"expected the format and the complete example in docs/constraints.md, found {len(examples) - 1}")
        return 1
    try:
        import jsonschema
    except ImportError:
        print("jsonschema is not installed: the schema and the examples were read as JSON only")
        return 0
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0
    for k, example in enumerate(examples):
        for error in validator.iter_errors(example):
            print(f"example {k + 1}: {error.message}")
            failures += 1
    for bad in REFUSED:
        if validator.is_valid(bad):
            print(f"the schema takes {json.dumps(bad)}")
            failures += 1
    print(f"{len(examples)} examples, {len(REFUSED)} refused files: {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
