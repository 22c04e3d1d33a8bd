#!/usr/bin/env python3
"""Checks that every source and test file includes only headers of its own
layer and of the layers that layer links (build/layers.txt, written by CMake).
An include of a higher layer would compile (one include root) but break the
architecture; this names the file and the line."""
import os
import re
import sys

root, layers_file = sys.argv[1], sys.argv[2]
areas = {}  # target -> (folder, [deps])
for line in open(layers_file):
    line = line.strip()
    if not line:
        continue
    target, folder, deps = line.split("|")
    areas[target] = (folder, [d for d in deps.split(",") if d])

def closure(target):
    seen, todo = set(), [target]
    while todo:
        t = todo.pop()
        if t in seen:
            continue
        seen.add(t)
        todo.extend(areas[t][1])
    return {areas[t][0] for t in seen}

folders = sorted((f for f, _ in areas.values()), key=len, reverse=True)

def area_of(path):
    for f in folders:
        if path.startswith(f + "/") and "/" not in path[len(f) + 1:]:
            return f
    return None

allowed = {areas[t][0]: closure(t) for t in areas}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
faults = []

def check(path, own):
    for n, text in enumerate(open(os.path.join(root, path), encoding="utf-8", errors="replace"), 1):
        m = include.match(text)
        if not m:
            continue
        target = area_of(m.group(1))
        if target is not None and target not in allowed[own]:
            faults.append(f"{path}:{n}: {own} includes {m.group(1)} ({target} is not below it)")

for folder in allowed:
    for tree, own in ((folder, folder), (os.path.join("tests", folder), folder)):
        d = os.path.join(root, tree)
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            if name.endswith((".cpp", ".h")):
                check(os.path.join(tree, name), own)

for f in faults:
    print(f)
print(f"{len(faults)} layering faults" if faults else "layers: every include points down")
sys.exit(1 if faults else 0)
