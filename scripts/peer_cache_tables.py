#!/usr/bin/env python3
"""What the Debian `cpuid` decoder makes of every leaf 2 descriptor and every AMD associativity code.

    scripts/peer_cache_tables.py DATA

Writes two crafted recordings into DATA/crafted/exact (one processor block per descriptor, 01h to FFh,
as Intel and as Cyrix mean them; one per associativity code, 0 to Fh, in every code field
of 80000006h and 80000019h on an AMD family 17h signature), decodes each with `cpuid -f`, and stores
the peer's words in DATA/peer: cpuid_leaf2_intel.txt and cpuid_leaf2_cyrix.txt ("DESCRIPTOR<TAB>TEXT", a descriptor of two rows
twice) and cpuid_associativity.txt ("CODE<TAB>TEXT"). tests/unit/cache_tables_peer_test.cpp holds our
tables to them; rerun this after a change of the peer's version.
"""
import os
import re
import subprocess
import sys


def row(leaf, sub, a, b, c, d):
    return "   0x%08x 0x%02x: eax=0x%08x ebx=0x%08x ecx=0x%08x edx=0x%08x\n" % (leaf, sub, a, b, c, d)


def leaf2_recording(vendor, eax1):
    ebx, edx, ecx = (int.from_bytes(vendor[i:i + 4].encode(), "little") for i in (0, 4, 8))
    out = []
    for d in range(1, 256):
        out.append("CPU %d:\n" % (d - 1))
        out.append(row(0, 0, 2, ebx, ecx, edx))
        out.append(row(1, 0, eax1, 0, 0, 0))
        out.append(row(2, 0, 0x01 | d << 8, 0, 0, 0))
    return "".join(out)


def associativity_recording():
    out = []
    for code in range(16):
        tlb = code << 28 | 0x200 << 16 | code << 12 | 0x200
        out.append("CPU %d:\n" % code)
        out.append(row(0, 0, 0xD, 0x68747541, 0x444D4163, 0x69746E65))  # AuthenticAMD
        out.append(row(1, 0, 0x00870F10, 0, 0, 0))
        out.append(row(0x80000000, 0, 0x80000019, 0, 0, 0))
        out.append(row(0x80000006, 0, tlb, tlb, 512 << 16 | code << 12 | 0x140, 32 << 18 | code << 12 | 0x140))
        out.append(row(0x80000019, 0, tlb, tlb, 0, 0))
    return "".join(out)


def decode(path):
    return subprocess.run(["cpuid", "-f", path], check=True, capture_output=True, text=True).stdout


def leaf2_lines(text):
    """The peer's words of each descriptor, "DESCRIPTOR<TAB>TEXT", a descriptor of two rows twice."""
    lines, descriptor, inside = [], None, False
    for line in text.splitlines():
        if "cache and TLB information (2):" in line:
            inside = True
            continue
        if not inside or not line.startswith("      "):
            inside = False
            continue
        text = line.strip()
        m = re.match(r"0x([0-9a-f]{2}): (.*)$", text)
        if m:
            descriptor, text = int(m.group(1), 16), m.group(2)
        if text != "unknown":
            lines.append("%02X\t%s\n" % (descriptor, text))
    return lines


def main():
    data = sys.argv[1]
    crafted = os.path.join(data, "crafted", "exact")
    peer = os.path.join(data, "peer")
    for vendor, eax1, name in (("GenuineIntel", 0x000006F6, "intel"), ("CyrixInstead", 0x00000540, "cyrix")):
        leaf2 = os.path.join(crafted, "%s-every-leaf-2-descriptor.raw" % name)
        with open(leaf2, "w") as f:
            f.write(leaf2_recording(vendor, eax1))
        with open(os.path.join(peer, "cpuid_leaf2_%s.txt" % name), "w") as f:
            f.writelines(leaf2_lines(decode(leaf2)))

    codes = os.path.join(crafted, "amd-every-associativity-code.raw")
    with open(codes, "w") as f:
        f.write(associativity_recording())
    lines, code, section = [], -1, ""
    for line in decode(codes).splitlines():
        if re.match(r"^CPU \d+:", line):
            code += 1
        elif "(0x80000006/ecx)" in line:
            section = "l2"
        elif line.startswith("   ") and not line.startswith("      "):
            section = ""
        elif section == "l2" and "associativity" in line:
            lines.append("%X\t%s\n" % (code, line.split("=", 1)[1].strip()))
            section = ""
    with open(os.path.join(peer, "cpuid_associativity.txt"), "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
