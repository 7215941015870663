#!/usr/bin/env python3
"""Which set feature bits the Debian `cpuid` decoder names, for every recorded machine of the corpus.

    scripts/peer_feature_bits.py FIXTURES OUT

For each NAME.raw the first processor's rows are decoded by `cpuid -f` as recorded, and once more
with each set bit cleared (all copies in one file, one "CPU n:" block each, so one run per machine).
A set bit is one the peer names when clearing it turns one to three of its "= true" lines false; a
field that gates whole sections (the highest leaf, a sub-leaf count) turns more and is not a feature.
OUT gets one line per machine, "PATH LEAF/SUB/REG=MASK ...", and one "# LEAF/SUB/REG BIT TEXT" line per
bit with the peer's text, for the reader of what is left. tests/unit/feature_coverage_test.cpp reads
OUT; rerun this after a change of the corpus or of the peer's version.
"""
import collections
import os
import re
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

ROW = re.compile(r"^\s+0x([0-9a-f]{8}) 0x([0-9a-f]{2}): eax=0x([0-9a-f]{8}) ebx=0x([0-9a-f]{8}) "
                 r"ecx=0x([0-9a-f]{8}) edx=0x([0-9a-f]{8})\s*$")
REGS = ("eax", "ebx", "ecx", "edx")
# Leaves whose registers are signatures, counts, strings or ids rather than feature bits.
SKIP = {0x0, 0x2, 0x3, 0x4, 0xB, 0x1F, 0x80000000, 0x80000002, 0x80000003, 0x80000004,
        0x8000001D, 0x8000001E, 0x40000000, 0x40000100, 0xC0000000, 0x80860000}


def first_cpu(path):
    rows = []
    with open(path, encoding="ascii", errors="replace") as f:
        seen = False
        for line in f:
            if line.startswith("CPU "):
                if seen:
                    break
                seen = True
                continue
            m = ROW.match(line)
            if m:
                rows.append([int(g, 16) for g in m.groups()])
    return rows


def dump(blocks):
    out = []
    for n, rows in enumerate(blocks):
        out.append(f"CPU {n}:")
        for r in rows:
            out.append("   0x%08x 0x%02x: eax=0x%08x ebx=0x%08x ecx=0x%08x edx=0x%08x" % tuple(r))
    return "\n".join(out) + "\n"


def true_lines(text):
    """Per CPU block, the multiset of (section, line) of every '= true' line."""
    cpus = []
    section = ""
    for line in text.splitlines():
        if re.match(r"^CPU \d+:", line):
            cpus.append(collections.Counter())
            section = ""
            continue
        if not cpus:
            continue
        stripped = line.strip()
        if stripped.endswith(":") and "=" not in stripped:
            section = stripped
        elif re.search(r"=\s*true\s*$", stripped):
            cpus[-1][(section, re.sub(r"\s*=\s*true\s*$", "", stripped))] += 1
    return cpus


def machine(path):
    rows = first_cpu(path)
    if not rows:
        return path, {}, {}
    blocks = [rows]
    flips = []
    for i, r in enumerate(rows):
        leaf, sub = r[0], r[1]
        if leaf in SKIP:
            continue
        for reg in range(4):
            v = r[2 + reg]
            for b in range(32):
                if v >> b & 1:
                    copy = [list(x) for x in rows]
                    copy[i][2 + reg] &= ~(1 << b)
                    blocks.append(copy)
                    flips.append((leaf, sub, reg, b))
    with open(os.devnull, "w") as null:
        text = subprocess.run(["cpuid", "-f", "/dev/stdin"], input=dump(blocks), capture_output=True,
                              text=True, errors="replace").stdout
    cpus = true_lines(text)
    if len(cpus) != len(blocks):
        raise SystemExit(f"{path}: cpuid decoded {len(cpus)} of {len(blocks)} blocks")
    base = cpus[0]
    masks = collections.defaultdict(int)
    texts = {}
    for (leaf, sub, reg, b), after in zip(flips, cpus[1:]):
        lost = base - after
        if 1 <= sum(lost.values()) <= 3:
            masks[(leaf, sub, reg)] |= 1 << b
            texts[(leaf, sub, reg, b)] = " | ".join(f"{s} {t}" for s, t in sorted(lost))
    return path, masks, texts


def main():
    fixtures, out = sys.argv[1], sys.argv[2]
    raws = sorted(os.path.join(d, f) for d, _, fs in os.walk(fixtures) for f in fs if f.endswith(".raw"))
    lines, texts = [], {}
    with ProcessPoolExecutor(max_workers=6) as pool:
        for path, masks, named in pool.map(machine, raws):
            rel = os.path.relpath(path, fixtures)
            cells = " ".join("%x/%x/%s=%x" % (leaf, sub, REGS[reg], m) for (leaf, sub, reg), m in sorted(masks.items()))
            lines.append(f"{rel} {cells}".rstrip())
            for key, t in named.items():
                texts.setdefault(key, t)
    version = subprocess.run(["cpuid", "--version"], capture_output=True, text=True).stdout.strip()
    with open(out, "w", encoding="utf-8") as f:
        f.write(f"# written by scripts/peer_feature_bits.py from {version}\n")
        for (leaf, sub, reg, b), t in sorted(texts.items()):
            f.write("# %x/%x/%s %d %s\n" % (leaf, sub, REGS[reg], b, t))
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
