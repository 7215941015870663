#!/usr/bin/env python3
"""The JSON of recorded machines: it parses, validates against the project's schema, and says what
the report written in the same run says.

  json_check.py corpus LEAFSCOPE SCHEMA DIR   every *.raw below DIR (status 77 when DIR is absent)
  json_check.py hostile LEAFSCOPE SCHEMA RAW  a brand of awkward bytes comes back byte for byte
  json_check.py live LEAFSCOPE SCHEMA -       the processor underneath, and the replay of its JSON

Where the recording project counted cache instances (NAME.expect), the JSON must count the same.
The report is read as the Linux host writes it (UTF-8, LF), so its counts,
cache rows and topology are an independent reading of the same capture.
"""
import concurrent.futures
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

import jsonschema

REPORT_TYPES = {"Data Cache": "data", "Instruction Cache": "instruction", "Unified Cache": "unified", "null": None}
CACHE_ROW = re.compile(r"^\t(Data Cache|Instruction Cache|Unified Cache|null) *L(\d+) +(\d+|\?)way (\d+)kb "
                       r"line size (\d+) / (\d+) thread$")
TRACE_ROW = re.compile(r"^\t   Trace Cache\tL(\d+) +(\d+)way (\d+)kμOPs / (\d+) thread$")
# A package of several kinds names each thread's kind after its system processor number.
TOPOLOGY_ROW = re.compile(r"^\t +(\d+) +(\d+) +(\d+)(?: (\w+))?$")
KIND_ROW = re.compile(r"^\t  (\w+)\tCore\t(\d+) 個\tThread\t(\d+) 個$")
CORE_ROW = re.compile(r"^\tマイクロアーキテクチャ(?: \((\w+)\))?\t(.+)$")
UNKNOWN = "不明"
# A set bit the feature table names ends in its short name, the name the JSON's flags hold.
FLAG_BIT = re.compile(r"^\t\t\d\d:.* \(([a-z0-9_]+)\)$")
TLB_TYPES = {"Data TLB": "data", "Instruction TLB": "instruction", "Unified TLB": "unified", "Load-only TLB": "load",
             "Store-only TLB": "store", "null": None}
TLB_ROW = re.compile(r"^\t(Data TLB|Instruction TLB|Unified TLB|Load-only TLB|Store-only TLB|null) *L(\d+) +"
                     r"(full|\?way|\d+way) +(\d+) entries pages (\S+)$")


def run(leafscope, recording, workdir):
    """Replays a recording (None: the live processor) in workdir with --json; returns the parsed JSON
    and the raw JSON bytes."""
    replay = ["--replay", str(recording.resolve())] if recording else []
    done = subprocess.run([leafscope, "--no-ui", *replay, "--json", "capture.json"],
                          cwd=workdir, capture_output=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"status {done.returncode}: {done.stderr.decode('utf-8', 'replace')}")
    raw = (pathlib.Path(workdir) / "capture.json").read_bytes()
    if not raw.isascii():
        raise AssertionError("the JSON holds bytes outside ASCII")
    return json.loads(raw.decode("ascii")), raw


def replays_alike(leafscope, workdir):
    """The JSON of the run in workdir, replayed: the same files, and the same JSON, byte for byte."""
    with tempfile.TemporaryDirectory(prefix="leafscope-json-replay-") as again:
        run(leafscope, pathlib.Path(workdir) / "capture.json", again)
        problems = []
        for first in sorted(pathlib.Path(workdir).rglob("*")):
            if first.is_file():
                second = pathlib.Path(again) / first.relative_to(workdir)
                if not second.is_file() or second.read_bytes() != first.read_bytes():
                    problems.append(f"the replay of the JSON writes another {first.relative_to(workdir)}")
        return problems


def read_report(path):
    data = path.read_bytes()
    if data.startswith(b"\xef\xbb\xbf") or b"\r" in data:
        raise AssertionError(f"{path.name}: not UTF-8 without a byte order mark, with LF")
    return data.decode("utf-8").split("\n")


def report_packages(lines):
    """Each package of the analysis section: counts, feature line, cache rows by kind (None on a
    package of one kind), the counts of each kind, and topology rows (with each thread's kind)."""
    start = lines.index("CPUID命令の出力の解析結果")
    packages, section, kind = [], None, None
    for line in lines[start + 1:]:
        m = re.match(r"^  パッケージ (\d+)$", line)
        if m:
            packages.append({"cores": None, "threads": None, "features": None, "caches": {}, "kinds": {},
                             "topology": [], "codename": None, "cores_of": {}, "level": None,
                             "named": {}, "tlbs": {}})
            section = "head"
            continue
        if not packages:
            continue
        p = packages[-1]
        if line == "    詳細":
            section = "head"
        elif m := re.match(r"^    キャッシュ構成(?: \((\w+)\))?$", line):
            section, kind = "cache", m[1]
            p["caches"][kind] = []
        elif m := re.match(r"^    TLB構成(?: \((\w+)\))?$", line):
            section, kind = "tlb", m[1]
            p["tlbs"][kind] = []
        elif line == "    CPUトポロジー":
            section, kind = "topology", None
        elif m := re.match(r"^    機能ビット \((\w+)\)$", line):
            section, kind = "leaves", m[1]
        elif line.startswith("    "):
            section = "leaves"
        elif section == "tlb" and (m := TLB_ROW.match(line)):
            p["tlbs"][kind].append({"level": int(m[2]), "type": TLB_TYPES[m[1]], "pages": m[5].split("/"),
                                    "entries": int(m[4]), "fully_associative": m[3] == "full",
                                    "ways": int(m[3][:-3]) if m[3][0].isdigit() else None})
        elif section == "leaves" and (m := FLAG_BIT.match(line)):
            p["named"].setdefault(kind, set()).add(m[1])
        elif section == "head":
            if m := re.match(r"^\tCore\t(\d+) 個$", line):
                p["cores"] = int(m[1])
            elif m := re.match(r"^\tThread\t(\d+) 個$", line):
                p["threads"] = int(m[1])
            elif m := KIND_ROW.match(line):
                p["kinds"][m[1]] = (int(m[2]), int(m[3]))
            elif line.startswith("\tコアの種類\t") or line.startswith("\tレジスタ値\t"):
                pass
            elif line.startswith("\tコードネーム\t"):
                p["codename"] = line.split("\t", 2)[2]
            elif m := CORE_ROW.match(line):
                p["cores_of"][m[1]] = m[2]
            elif line.startswith("\tx86-64レベル\t"):
                p["level"] = line.split("\t", 2)[2]
            elif line.startswith("\t"):
                p["features"] = line[1:]
        elif section == "cache":
            rows = p["caches"][kind]
            if m := CACHE_ROW.match(line):
                rows.append({"level": int(m[2]), "type": REPORT_TYPES[m[1]], "size_kb": int(m[4]),
                             "ways": None if m[3] == "?" else int(m[3]), "line": int(m[5]),
                             "shared_by": int(m[6])})
            elif m := TRACE_ROW.match(line):
                rows.append({"level": int(m[1]), "type": "trace", "size_kuops": int(m[3]),
                             "ways": int(m[2]), "line": None, "shared_by": int(m[4])})
            elif line.startswith("\t  Cache ID\t"):
                # A row whose ids are all dashes came from leaf 2 alone: no sharing data.
                rows[-1]["ids"] = "-" not in line
        elif section == "topology" and (m := TOPOLOGY_ROW.match(line)):
            p["topology"].append((int(m[1]), int(m[2]), int(m[3]), m[4]))
    return packages


def first_processor_row(recording, leaf):
    """EAX EBX ECX EDX of (leaf, 0) in the recording's first block, or None."""
    for line in recording.read_text(errors="replace").splitlines()[1:]:
        if line.startswith("CPU "):
            return None
        m = re.match(r"^\s*0x(\w{8}) 0x00: eax=0x(\w+) ebx=0x(\w+) ecx=0x(\w+) edx=0x(\w+)", line)
        if m and int(m[1], 16) == leaf:
            return [int(m[i], 16) for i in range(2, 6)]
    return None


# The features of each x86-64 level as the psABI's Table 3.1 lists them, as (leaf, register, bit)
# where the Intel SDM and the AMD APM place them. OSFXSR, a control register bit, stands as FXSR.
PSABI_LEVELS = {
    1: {"CMOV": (1, "edx", 15), "CX8": (1, "edx", 8), "FPU": (1, "edx", 0), "FXSR": (1, "edx", 24),
        "MMX": (1, "edx", 23), "SCE": (0x80000001, "edx", 11), "SSE": (1, "edx", 25), "SSE2": (1, "edx", 26)},
    2: {"CMPXCHG16B": (1, "ecx", 13), "LAHF-SAHF": (0x80000001, "ecx", 0), "POPCNT": (1, "ecx", 23),
        "SSE3": (1, "ecx", 0), "SSE4_1": (1, "ecx", 19), "SSE4_2": (1, "ecx", 20), "SSSE3": (1, "ecx", 9)},
    3: {"AVX": (1, "ecx", 28), "AVX2": (7, "ebx", 5), "BMI1": (7, "ebx", 3), "BMI2": (7, "ebx", 8),
        "F16C": (1, "ecx", 29), "FMA": (1, "ecx", 12), "LZCNT": (0x80000001, "ecx", 5), "MOVBE": (1, "ecx", 22),
        "OSXSAVE": (1, "ecx", 27)},
    4: {"AVX512F": (7, "ebx", 16), "AVX512BW": (7, "ebx", 30), "AVX512CD": (7, "ebx", 28),
        "AVX512DQ": (7, "ebx", 17), "AVX512VL": (7, "ebx", 31)},
}
REGISTERS = {"eax": 0, "ebx": 1, "ecx": 2, "edx": 3}


def x86_64_level_of(recording):
    """The level straight from the recording's first processor: a leaf above the highest that leaf 0 or
    80000000h states counts as zeros; none without long mode (80000001h EDX bit 29) or level 1. Intel
    sets SYSCALL's bit only when CPUID runs in 64-bit mode, so there long mode stands for it."""
    def row(leaf):
        highest = first_processor_row(recording, leaf & 0x80000000)
        if highest is None or leaf > highest[0]:
            return [0, 0, 0, 0]
        return first_processor_row(recording, leaf) or [0, 0, 0, 0]
    leaf0 = first_processor_row(recording, 0) or [0, 0, 0, 0]
    intel = leaf0[1:] == [0x756E6547, 0x6C65746E, 0x49656E69]
    if not row(0x80000001)[3] >> 29 & 1:
        return None
    level = None
    for n in sorted(PSABI_LEVELS):
        for name, (leaf, register, bit) in PSABI_LEVELS[n].items():
            if not (row(leaf)[REGISTERS[register]] >> bit & 1 or (name == "SCE" and intel)):
                return level
        level = n
    return level


def hypervisor_of(recording):
    """Package 0's hypervisor straight from the registers: leaf 1 ECX bit 31, then leaf 40000000h's
    EBX ECX EDX up to the first NUL (zeros where the recording lacks the row), every byte outside
    printable ASCII as "?"; none unless its EAX is a highest leaf from 40000000h to 400000FFh, or 0
    beside a signature (KVM's early hosts)."""
    leaf1 = first_processor_row(recording, 1)
    if leaf1 is None or not leaf1[2] >> 31 & 1:
        return None
    regs = first_processor_row(recording, 0x40000000) or [0, 0, 0, 0]
    if not (0x40000000 <= regs[0] <= 0x400000FF or (regs[0] == 0 and regs[1] & 0xFF)):
        return None
    signature = b"".join(r.to_bytes(4, "little") for r in regs[1:]).split(b"\0")[0]
    return "".join(chr(b) if 0x20 <= b < 0x7F else "?" for b in signature)


def recorded_rows(recording):
    """Each processor's rows of a `cpuid -r` recording: number -> {(leaf, sub-leaf): [EAX, EBX, ECX, EDX]}."""
    rows, current = {}, None
    for line in recording.read_text(errors="replace").splitlines():
        if m := re.match(r"^CPU (\d+):", line):
            current = rows.setdefault(int(m[1]), {})
        elif current is not None and (m := re.match(
                r"^\s*0x(\w{8}) 0x(\w+): eax=0x(\w+) ebx=0x(\w+) ecx=0x(\w+) edx=0x(\w+)", line)):
            current[(int(m[1], 16), int(m[2], 16))] = [int(m[i], 16) for i in range(3, 7)]
    return rows


def leaves_against_recording(capture, recording):
    """Every row of every "leaves" is what the recording's processor answers there: its row, or zeros
    where it has none (leaf 2 gives its one row at every execution). The package's rows are its first
    processor's in package order, a kind's its first processor's."""
    recorded = recorded_rows(recording)
    problems = []

    def check(where, number, leaves):
        own = recorded.get(number, {})
        for row in leaves:
            leaf, sub = int(row["leaf"], 16), int(row["subleaf"], 16)
            got = [int(row[r], 16) for r in ("eax", "ebx", "ecx", "edx")]
            expected = own.get((leaf, 0 if leaf == 2 else sub), [0, 0, 0, 0])
            if got != expected:
                problems.append(f"{where}: leaf {leaf:#x}.{sub:#x} is {row}, processor {number} recorded {expected}")

    for p in capture["processors"]:
        check(f"processor {p['number']}", p["number"], p["leaves"])
    for index, pkg in enumerate(capture["packages"]):
        own = [p for p in capture["processors"] if p["package"] == index]
        first = min(own, key=lambda p: (p["core"], p["thread"], p["number"]))["number"]
        check(f"package {index}", first, pkg["leaves"])
        for kind in pkg["kinds"]:
            check(f"package {index} kind {kind['kind']}", kind["processors"][0], kind["leaves"])
    return problems


EXPECT_LEVELS = {"l1d": (1, "data"), "l1i": (1, "instruction"), "l2": (2, "unified"), "l3": (3, "unified")}

# Where the registers and the recording project count instances differently, the registers decide;
# each entry says why (the cache table's test holds the same cases).
INSTANCES_ALLOWED = {}


def instances_against_expect(capture, recording):
    """Cache instances against what the recording project counted (NAME.expect beside the recording):
    hwloc counts a level's caches in the whole machine, libcpuid in one package."""
    expect_path = recording.with_suffix(".expect") if recording else None
    if not expect_path or not expect_path.is_file():
        return []
    expect = dict(line.split("=", 1) for line in expect_path.read_text().splitlines()
                  if "=" in line and not line.startswith("#"))
    # Kinds that share a cache each count it, so a package of several kinds is left to the core kinds
    # test, which counts each physical cache once.
    if expect.get("hybrid") == "1" or any(len(pkg["kinds"]) > 1 for pkg in capture["packages"]):
        return []
    packages = capture["packages"] if expect.get("source") == "hwloc" else capture["packages"][:1]
    problems = []
    for key, (level, kind) in EXPECT_LEVELS.items():
        if key + "_instances" not in expect:
            continue
        counts = []
        for pkg in packages:
            rows = [c for c in pkg["kinds"][0]["caches"] if c["level"] == level and c["type"] == kind]
            counts.append(rows[0]["instances"] if rows else None)
        if (recording.name, key) in INSTANCES_ALLOWED:
            continue
        if None not in counts and sum(counts) != int(expect[key + "_instances"]):
            problems.append(f"{key}: {sum(counts)} instances, {expect['source']} counted {expect[key + '_instances']}")
    return problems


def check_machine(leafscope, validator, recording):
    """The list of disagreements for one recording; empty when all is well."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="leafscope-json-") as workdir:
        capture, _ = run(leafscope, recording, workdir)
        problems += [f"schema: {e.message} at {'/'.join(map(str, e.absolute_path))}"
                     for e in validator.iter_errors(capture)]
        if problems:
            return problems
        files = capture["files"]
        if files["report"] is None or files["summary"] is None or len(files["headers"]) == 0:
            problems.append(f"files: {files}")
            return problems
        on_disk = sorted(os.listdir(pathlib.Path(workdir) / "cpuid"))
        named = sorted(pathlib.Path(f).name for f in [files["report"], files["summary"], *files["headers"]])
        if on_disk != named:
            problems.append(f"files {named} but the folder holds {on_disk}")
        report = report_packages(read_report(pathlib.Path(workdir) / files["report"]))
        if not recording:  # the recorded machines' replays are the unit tests'
            problems += replays_alike(leafscope, workdir)

    if recording:
        blocks = len(re.findall(r"^CPU \d+:", recording.read_text(errors="replace"), re.M))
        if len(capture["processors"]) != blocks:
            problems.append(f"{len(capture['processors'])} processors, the recording has {blocks}")
    if len(capture["packages"]) != len(report):
        problems.append(f"{len(capture['packages'])} packages, the report {len(report)}")
        return problems
    if sum(len(r["topology"]) for r in report) != len(capture["processors"]):
        problems.append("the report's topology lists another processor count")

    problems += instances_against_expect(capture, recording)
    if recording:
        problems += leaves_against_recording(capture, recording)
    if recording and capture["packages"][0]["hypervisor"] != hypervisor_of(recording):
        problems.append(f"hypervisor {capture['packages'][0]['hypervisor']!r}, "
                        f"the recording {hypervisor_of(recording)!r}")
    if recording and capture["packages"][0]["x86_64_level"] != x86_64_level_of(recording):
        problems.append(f"x86-64 level {capture['packages'][0]['x86_64_level']}, "
                        f"the recording's bits {x86_64_level_of(recording)}")
    processors = {p["number"]: p for p in capture["processors"]}
    for index, (pkg, rep) in enumerate(zip(capture["packages"], report)):
        where = f"package {index}"
        level = "なし" if pkg["x86_64_level"] is None else f"x86-64-v{pkg['x86_64_level']}"
        if (pkg["codename"] or UNKNOWN, level) != (rep["codename"], rep["level"]):
            problems.append(f"{where}: codename {pkg['codename']!r}, level {level}, "
                            f"the report {rep['codename']!r}, {rep['level']}")
        cores = {k["kind"]: k["microarchitecture"] or UNKNOWN for k in pkg["kinds"]}
        if cores != rep["cores_of"]:
            problems.append(f"{where}: microarchitectures {cores}, the report {rep['cores_of']}")
        if (pkg["cores"], pkg["threads"]) != (rep["cores"], rep["threads"]):
            problems.append(f"{where}: cores/threads {pkg['cores']}/{pkg['threads']}, "
                            f"the report {rep['cores']}/{rep['threads']}")
        if "".join(f + " " for f in pkg["features"]) != rep["features"]:
            problems.append(f"{where}: features {pkg['features']}, the report {rep['features']!r}")
        names = [k["kind"] for k in pkg["kinds"]]
        if names != (list(rep["kinds"]) or [None]) or sorted(rep["caches"], key=str) != sorted(names, key=str):
            problems.append(f"{where}: kinds {names}, the report {list(rep['kinds'])} and caches of {list(rep['caches'])}")
            continue
        if len(names) == 1 and (pkg["kinds"][0]["cores"], pkg["kinds"][0]["threads"]) != (pkg["cores"], pkg["threads"]):
            problems.append(f"{where}: the kind's counts differ from the package's")
        for kind in pkg["kinds"]:
            name = kind["kind"]
            if name is not None and (kind["cores"], kind["threads"]) != rep["kinds"][name]:
                problems.append(f"{where} {name}: cores/threads {kind['cores']}/{kind['threads']}, "
                                f"the report {rep['kinds'][name]}")
            expected = []
            for row in rep["caches"][name]:
                # Rows without ids that state sharers come from the extended leaves; leaf 2 states none.
                leaf2_only = row["type"] != "trace" and not row.pop("ids") and row["shared_by"] == 0
                row["shared_by"] = None if leaf2_only else row["shared_by"]
                expected.append(row)
            got = [{k: v for k, v in c.items() if k != "instances"} for c in kind["caches"]]
            if got != expected:
                problems.append(f"{where} {name}: caches {got}, the report {expected}")
            for c in kind["caches"]:
                if (c["shared_by"] is None) != (c["instances"] is None) or (
                        c["instances"] is not None and not 1 <= c["instances"] <= kind["threads"]):
                    problems.append(f"{where} {name}: {c['instances']} instances of {c['shared_by']} processors")
            if kind["processors"] != [number for _, _, number, of in rep["topology"] if of == name]:
                problems.append(f"{where} {name}: processors {kind['processors']}, the report {rep['topology']}")
        # Every short name the report shows is a flag of the package (its own kind's registers) or of
        # the kind whose block it stands in.
        for of, shown in rep["named"].items():
            flags = set(pkg["flags"]) if of is None else set(next(k["flags"] for k in pkg["kinds"] if k["kind"] == of))
            if shown - flags:
                problems.append(f"{where} {of}: the report names {sorted(shown - flags)}, not in the flags")
        for kind in pkg["kinds"]:
            shown = rep["tlbs"].get(kind["kind"], [])
            if kind["tlbs"] != shown:
                problems.append(f"{where} {kind['kind']}: tlbs {kind['tlbs']}, the report {shown}")
        for _, core, number, of in rep["topology"]:
            p = processors.get(number)
            if p is None or p["package"] != index or p["core"] != core or p["kind"] != of:
                problems.append(f"{where}: processor {number} is {p}, the report says core {core}, kind {of}")
    return problems


def corpus(leafscope, validator, folder):
    if not folder.is_dir():
        print(f"SKIP: no recordings at {folder}")
        return 77
    recordings = sorted(folder.rglob("*.raw"))
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        futures = {pool.submit(check_machine, leafscope, validator, r): r for r in recordings}
        for future in concurrent.futures.as_completed(futures):
            recording = futures[future].relative_to(folder)
            try:
                problems = future.result()
            except Exception as error:  # a crash or a parse failure is a finding like any other
                problems = [f"{type(error).__name__}: {error}"]
            if problems:
                failed += 1
                print(f"FAIL {recording}:\n  " + "\n  ".join(problems[:5]))
    print(f"{len(recordings) - failed} passed, {failed} failed")
    return 1 if failed or not recordings else 0


def hostile(leafscope, validator, recording):
    # The brand bytes straight from the recording's first processor: leaves 80000002h-80000004h,
    # EAX EBX ECX EDX each little-endian.
    rows = re.findall(r"^\s*0x8000000([234]) 0x00: eax=0x(\w+) ebx=0x(\w+) ecx=0x(\w+) edx=0x(\w+)",
                      recording.read_text(), re.M)[:3]
    brand = b"".join(int(r, 16).to_bytes(4, "little") for row in rows for r in row[1:])
    brand = brand.split(b"\0")[0]
    with tempfile.TemporaryDirectory(prefix="leafscope-json-") as workdir:
        capture, raw = run(leafscope, recording, workdir)
    errors = [e.message for e in validator.iter_errors(capture)]
    got = capture["packages"][0]["brand"]
    if got.encode("latin-1", "replace") != brand:
        errors.append(f"brand {got!r}, the recording {brand!r}")
    if b"\\ufffd" in raw.lower():
        errors.append("a replacement character stands for some byte")
    for e in errors:
        print("FAIL:", e)
    print(f"brand of {len(brand)} bytes: {'PASS' if not errors else 'FAIL'}")
    return 1 if errors else 0


def main():
    mode, leafscope, schema_path, target = sys.argv[1:5]
    leafscope = str(pathlib.Path(leafscope).resolve())
    schema = json.loads(pathlib.Path(schema_path).read_text())
    validator = jsonschema.Draft202012Validator(schema)
    validator.check_schema(schema)
    if mode == "corpus":
        return corpus(leafscope, validator, pathlib.Path(target))
    if mode == "live":
        problems = check_machine(leafscope, validator, None)
        print("\n".join(problems) or "the live processor: PASS")
        return 1 if problems else 0
    return hostile(leafscope, validator, pathlib.Path(target))


if __name__ == "__main__":
    sys.exit(main())
