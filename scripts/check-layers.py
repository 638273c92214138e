#!/usr/bin/env python3
"""Fails when a folder of the runtime includes a header of a folder above it.

The layers and what each may include are read from the table in docs/architecture.md (the one
place that states them): a row "| `folder/` | `dep/`, `dep/` | ..." says which folders `folder/`
may include besides itself. A folder not in the table may not be included by anyone but itself
and app/tools/tests, and a source file in an unlisted folder is an error.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
doc = root / "docs" / "architecture.md"

# Rows of the layer table: | `name/` | `a/`, `b/` (or "nothing") | what it holds |
row = re.compile(r"^\|\s*`([a-z_/]+)/`\s*\|\s*([^|]*)\|")
allowed = {}
for line in doc.read_text(encoding="utf-8").splitlines():
    m = row.match(line)
    if m:
        allowed[m.group(1)] = set(re.findall(r"`([a-z_/]+)/`", m.group(2)))
if not allowed:
    sys.exit(f"check-layers: no layer table found in {doc}")

# The longest listed folder that contains a path is its layer (modules/builtin/ counts as modules/
# unless it is listed itself).
def layer_of(rel):
    best = None
    for name in allowed:
        if rel == name or rel.startswith(name + "/"):
            if best is None or len(name) > len(best):
                best = name
    return best

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
errors = []
checked = 0
for path in sorted(root.rglob("*")):
    if path.suffix not in (".h", ".cpp", ".inc", ".hpp", ".c") or not path.is_file():
        continue
    rel = path.relative_to(root).as_posix()
    if rel.startswith(("build/", "tests/", ".git/")) or "/node_modules/" in rel:
        continue
    own = layer_of(rel)
    if own is None:
        errors.append(f"{rel}: folder not in the layer table of docs/architecture.md")
        continue
    checked += 1
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        m = include.match(line)
        if not m:
            continue
        target = m.group(1)
        if "/" not in target:
            continue  # a sibling of the same folder, or a generated header
        dep = layer_of(target)
        if dep is None or dep == own:
            continue
        if dep not in allowed[own]:
            errors.append(f"{rel}:{number}: {own}/ may not include {target} ({dep}/)")

for e in errors:
    print(e)
if errors:
    sys.exit(f"check-layers: {len(errors)} include(s) against the layer order")
print(f"check-layers: {checked} files follow the layer order")
