#!/usr/bin/env python3
"""The JSON of --compare: it validates against its schema, its `same` is the exit status, a machine
compared with itself lists nothing, and every differing register's named bits are set in the side it
says and clear in the other.
    compare_json_check.py LEAFSCOPE SCHEMA A B   (A and B two different recordings)"""
import json
import subprocess
import sys

import jsonschema


def compare(leafscope, a, b):
    run = subprocess.run([leafscope, "--compare", a, b, "--json", "-"], capture_output=True, timeout=120)
    return run.returncode, json.loads(run.stdout)


def main():
    leafscope, schema_path, a, b = sys.argv[1:5]
    validator = jsonschema.Draft202012Validator(json.load(open(schema_path)))
    problems = []
    for first, second, status in ((a, b, 1), (a, a, 0)):
        code, result = compare(leafscope, first, second)
        problems += [f"{first} vs {second}: schema: {e.message} at {'/'.join(map(str, e.absolute_path))}"
                     for e in validator.iter_errors(result)]
        if code != status or result["same"] != (status == 0):
            problems.append(f"{first} vs {second}: status {code}, same {result['same']}; {status} was due")
        lists = ("identity", "topology", "caches", "flags", "values", "registers")
        if result["same"] != all(not result[k] for k in lists):
            problems.append(f"{first} vs {second}: same is {result['same']} but the lists say otherwise")
        for row in result["registers"]:
            for bit in row["bits"]:
                # A register one machine did not record answers zeros there.
                in_a, in_b = ((row[side] or 0) >> bit["bit"] & 1 for side in ("a", "b"))
                if (in_a, in_b) != ((1, 0) if bit["set_in"] == "a" else (0, 1)):
                    problems.append(f"leaf {row['leaf']:#x} {row['register']} bit {bit['bit']}: set_in is wrong")
    for p in problems:
        print(p)
    print(f"compare JSON: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
