#!/usr/bin/env python3
"""The JSON of --compare: it validates against its schema, its `same` and `verdict` are the exit status,
a machine compared with itself lists nothing, every differing register's named bits are set in the
side it says and clear in the other, no key and no value but a brand holds text beyond ASCII, and
the JSON is the same in Japanese and in English.
    compare_json_check.py LEAFSCOPE SCHEMA R1 R2 [R3 ...]   (each Ri against the next, and R1 with itself)"""
import json
import subprocess
import sys

import jsonschema


def compare(leafscope, a, b):
    """The status and the JSON, which must be the same in either language."""
    runs = [subprocess.run([leafscope, "--lang", lang, "--compare", a, b, "--json", "-"], capture_output=True, timeout=120)
            for lang in ("ja", "en")]
    if runs[0].stdout != runs[1].stdout or runs[0].returncode != runs[1].returncode:
        return None, None
    return runs[0].returncode, json.loads(runs[0].stdout)


def brand_of(leafscope, recording):
    run = subprocess.run([leafscope, "--no-ui", "--replay", recording, "--json", "-"], capture_output=True, timeout=120)
    return json.loads(run.stdout)["packages"][0]["brand"]


def foreign_text(node, path=""):
    """Paths of keys and strings beyond ASCII, a brand's values aside."""
    found = []
    if isinstance(node, dict):
        brand = node.get("key") == "brand"
        for key, value in node.items():
            if not key.isascii():
                found.append(f"{path}/{key} (key)")
            if not (brand and key in ("a", "b")):
                found += foreign_text(value, f"{path}/{key}")
    elif isinstance(node, list):
        for i, value in enumerate(node):
            found += foreign_text(value, f"{path}/{i}")
    elif isinstance(node, str) and not node.isascii():
        found.append(path)
    return found


def main():
    leafscope, schema_path, *recordings = sys.argv[1:]
    validator = jsonschema.Draft202012Validator(json.load(open(schema_path)))
    pairs = [(a, b, None) for a, b in zip(recordings, recordings[1:])] + [(recordings[0], recordings[0], 0)]
    problems = []
    for first, second, status in pairs:
        code, result = compare(leafscope, first, second)
        where = f"{first} vs {second}"
        if result is None:
            problems.append(f"{where}: --lang ja and --lang en give different JSON or statuses")
            continue
        problems += [f"{where}: schema: {e.message} at {'/'.join(map(str, e.absolute_path))}"
                     for e in validator.iter_errors(result)]
        if status is not None and code != status:
            problems.append(f"{where}: status {code}; {status} was due")
        if code not in (0, 1) or result["same"] != (code == 0) or (result["verdict"] == "same") != result["same"]:
            problems.append(f"{where}: status {code}, same {result['same']}, verdict {result['verdict']}")
        lists = ("identity", "topology", "caches", "flags", "values", "registers")
        if result["same"] != all(not result[k] for k in lists):
            problems.append(f"{where}: same is {result['same']} but the lists say otherwise")
        want = {(True, True): {"same", "same_features"}, (True, False): {"b_offers_a"},
                (False, True): {"a_offers_b"}, (False, False): {"neither"}}[(result["b_offers_a"], result["a_offers_b"])]
        if result["verdict"] not in want:
            problems.append(f"{where}: verdict {result['verdict']} against b_offers_a/a_offers_b")
        if result["b_offers_a"] and any(f["only_a"] for f in result["flags"]):
            problems.append(f"{where}: B offers every feature of A, yet A has flags alone")
        problems += [f"{where}: text beyond ASCII at {p}" for p in foreign_text(result)]
        # A brand is the processor's bytes as the recording's JSON gives them, without the blanks around.
        for entry in result["identity"]:
            if entry["key"] == "brand":
                for side, path in (("a", first), ("b", second)):
                    if entry[side] is not None and entry[side] != brand_of(leafscope, path).strip(" "):
                        problems.append(f"{where}: brand of {side} is {entry[side]!r}, the recording's JSON says otherwise")
        for row in result["registers"]:
            for bit in row["bits"]:
                # A register one machine did not record answers zeros there.
                in_a, in_b = (int(row[side] or "0", 16) >> bit["bit"] & 1 for side in ("a", "b"))
                if (in_a, in_b) != ((1, 0) if bit["set_in"] == "a" else (0, 1)):
                    problems.append(f"{where}: leaf {row['leaf']} {row['register']} bit {bit['bit']}: set_in is wrong")
    for p in problems:
        print(p)
    print(f"compare JSON: {len(pairs)} pairs, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
