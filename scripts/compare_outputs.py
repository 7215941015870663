#!/usr/bin/env python3
"""Compares two builds' replays of the same recordings (scripts/compare_builds.sh lays them out):
summary files and emulation headers must be the same bytes, a report may only grow (each earlier line
still there, in order; a line naming "Reserved"/"予約済み" may take another text in its place), and the
JSON, the status and the messages are compared and counted. With COMPARE_TEXT=1 in the environment
(two builds that write different encodings), a summary or header may hold the same text in other bytes
and is counted apart. Prints one line per difference and the totals; exit status 1 when anything
differs beyond that."""
import os
import sys


def decode(data):
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le").replace("\r\n", "\n")
    for enc in ("utf-8", "cp932"):
        try:
            return data.decode(enc).replace("\r\n", "\n")
        except UnicodeDecodeError:
            pass
    return data.decode("latin-1")


def only_grows(old, new):
    """True when every line of old stands in new in order; a reserved line may be renamed."""
    old_lines, new_lines = decode(old).split("\n"), decode(new).split("\n")
    j = 0
    for line in old_lines:
        reserved = "Reserved" in line or "予約済み" in line
        prefix = line.split(":")[0] if reserved else None
        while j < len(new_lines) and new_lines[j] != line and not (
                reserved and new_lines[j].split(":")[0] == prefix):
            j += 1
        if j == len(new_lines):
            return False
        j += 1
    return True


def main():
    recordings = open(sys.argv[1]).read().split("\n")
    old_root, new_root = sys.argv[2], sys.argv[3]
    counts = {"same": 0, "grown": 0, "differ": 0}
    json_differ = reencoded = 0
    text_only = os.environ.get("COMPARE_TEXT") == "1"
    for n in sorted(os.listdir(old_root), key=int):
        rec = recordings[int(n) - 1]
        verdict = "same"
        for dirpath, _, files in os.walk(os.path.join(old_root, n)):
            for f in files:
                rel = os.path.relpath(os.path.join(dirpath, f), os.path.join(old_root, n))
                old = open(os.path.join(dirpath, f), "rb").read()
                new_path = os.path.join(new_root, n, rel)
                new = open(new_path, "rb").read() if os.path.exists(new_path) else None
                if rel == "stdout" and new is not None:
                    # Where the files went is said with the run's own folder.
                    old = old.replace(os.path.join(old_root, n).encode(), b"")
                    new = new.replace(os.path.join(new_root, n).encode(), b"")
                if new == old:
                    continue
                if rel == "out.json":
                    json_differ += 1
                    continue
                if new is not None and rel.endswith("_cpuid.txt") and only_grows(old, new):
                    if text_only and decode(old) == decode(new):
                        reencoded += 1
                    elif verdict == "same":
                        verdict = "grown"
                    continue
                if new is not None and text_only and rel.startswith("cpuid") and decode(old) == decode(new):
                    reencoded += 1
                    continue
                verdict = "differ"
                print(f"differ: {rec}: {rel}")
        counts[verdict] += 1
    print(f"compared {sum(counts.values())}: same {counts['same']}, report grown {counts['grown']}, "
          f"differ {counts['differ']}; JSON differs in {json_differ}"
          + (f"; the same text in another encoding: {reencoded} files" if text_only else ""))
    return 1 if counts["differ"] else 0


if __name__ == "__main__":
    sys.exit(main())
