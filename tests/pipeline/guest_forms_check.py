#!/usr/bin/env python3
"""The hypervisor forms of a baseline against the real programs.

    guest_forms_check.py LEAFSCOPE XL_GOLDEN INTEL_A INTEL_B AMD_A AMD_B

For the baseline of each pair: QEMU (TCG, no guest started) accepts OUT.qemu as its -cpu, and the CPU
object's feature words (what it was asked for, what TCG then filtered out) hold exactly the baseline's
bits that QEMU can name, less the bits the report says no hypervisor gives; OUT.libvirt.xml, in a
minimal domain, is valid by libvirt's schema and requires or disables each of libvirt's CPUID features
once; OUT.xl follows xl.cfg(5)'s grammar, clears only bits the baseline clears, and for the Intel pair
is the reviewed XL_GOLDEN. Where /dev/kvm can be opened, the baseline of this machine and the recording
of its vendor starts a guest with enforce, or is refused only for features that KVM itself does not
offer on this host. Exit 77 (skipped) without qemu-system-x86_64 or virt-xml-validate."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

QEMU = "qemu-system-x86_64"
FEATURES_XML = "/usr/share/libvirt/cpu_map/x86_features.xml"
REGS = ("eax", "ebx", "ecx", "edx")
HOST_ONLY = ("acpi", "tm", "pbe", "ds", "dtes64", "monitor", "ds-cpl", "vmx", "smx", "est", "tm2", "xtpr", "dca", "svm")
# Words a hypervisor works out itself: the XSAVE components, and its own paravirtual leaves.
DERIVED = {(0xD, 0, "eax"), (0xD, 0, "edx"), (0xD, 1, "ecx"), (0xD, 1, "edx"), (0x40000001, 0, "eax"),
           (0x40000001, 0, "edx")}


def fail(problems, text):
    problems.append(text)


def qemu_words(cpu, accel="tcg"):
    """Starts QEMU stopped, reads the CPU's feature words over QMP, quits: (words, stderr, status)."""
    path = "/machine/unattached/device[0]"
    asks = [{"execute": "qmp_capabilities"}]
    asks += [{"execute": "qom-get", "arguments": {"path": path, "property": p}} for p in ("feature-words", "filtered-features")]
    asks.append({"execute": "quit"})
    run = subprocess.run([QEMU, "-machine", "pc", "-accel", accel, "-cpu", cpu, "-S", "-nodefaults", "-display", "none",
                          "-qmp", "stdio"], input="\n".join(map(json.dumps, asks)) + "\n", capture_output=True, text=True,
                         timeout=60)
    answers = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
    words = {}
    for answer in answers:
        if isinstance(answer.get("return"), list):
            for w in answer["return"]:
                key = (w["cpuid-input-eax"], w.get("cpuid-input-ecx", 0), w["cpuid-register"].lower())
                words[key] = words.get(key, 0) | w["features"]
    return words, run.stderr, run.returncode


def raw_rows(path):
    rows = {}
    for line in open(path):
        m = re.match(r"\s*0x([0-9a-f]{8}) 0x([0-9a-f]{2}): eax=0x(\w{8}) ebx=0x(\w{8}) ecx=0x(\w{8}) edx=0x(\w{8})", line)
        if m:
            rows[(int(m[1], 16), int(m[2], 16))] = dict(zip(REGS, (int(v, 16) for v in m.groups()[2:])))
    return rows


def qemu_names():
    text = subprocess.run([QEMU, "-cpu", "help"], capture_output=True, text=True, timeout=60).stdout
    return sorted({n for n in text.split("Recognized CPUID flags:")[1].split() if not n.startswith("vmx-")})


def check_qemu(problems, out, rows, left_out, names):
    line = open(out + ".qemu").read().strip()
    vendor = re.search(r"vendor=([^,]*)", line)[1]
    asked, err, status = qemu_words(line)
    for text in err.splitlines():
        if "TCG doesn't support requested feature" not in text:
            fail(problems, f"{out}.qemu: QEMU says: {text}")
    if status != 0:
        fail(problems, f"{out}.qemu: QEMU exited with {status}")
    # Every bit QEMU can name, less those that no hypervisor gives a guest: the host's own power and
    # debug features, safer mode, the bits the guest's system sets, and nested virtualisation with
    # AMD's SVM leaf.
    nameable, _, _ = qemu_words("base,vendor=" + vendor + "".join(",+" + n for n in names))
    left_mask, _, _ = qemu_words("base,vendor=" + vendor + "".join(",+" + n for n in HOST_ONLY if n in names))
    if asked and not left_out:
        fail(problems, f"{out}: the report names no bit left out of the hypervisor forms")
    for key, mask in nameable.items():
        if key in DERIVED or key[0] == 0x8000000A:
            continue
        leaf, sub, reg = key
        want = rows.get((leaf, sub), {}).get(reg, 0) & mask & ~left_mask.get(key, 0)
        if asked.get(key, 0) != want:
            fail(problems, f"{out}.qemu: CPUID {leaf:#x}.{sub} {reg}: QEMU holds {asked.get(key, 0):#010x}, "
                           f"the baseline {want:#010x}")
    return vendor


def check_libvirt(problems, out, rows):
    element = open(out + ".libvirt.xml").read()
    domain = ("<domain type='kvm'>\n  <name>leafscope-baseline</name>\n  <memory unit='MiB'>64</memory>\n"
              "  <os><type arch='x86_64'>hvm</type></os>\n" + element + "</domain>\n")
    with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as f:
        f.write(domain)
    run = subprocess.run(["virt-xml-validate", f.name, "domain"], capture_output=True, text=True, timeout=60)
    os.unlink(f.name)
    if run.returncode != 0:
        fail(problems, f"{out}.libvirt.xml: virt-xml-validate: {run.stdout}{run.stderr}")
    if not element.startswith("<cpu mode='custom' match='exact' check='full'>\n  <model fallback='forbid'>qemu64</model>\n"):
        fail(problems, f"{out}.libvirt.xml: not a custom exact check='full' element on qemu64")
    listed = re.findall(r"<feature policy='(require|disable)' name='([^']+)'/>", element)
    names = [n for _, n in listed]
    if len(names) != len(set(names)):
        fail(problems, f"{out}.libvirt.xml: a feature listed twice")
    # Each of libvirt's CPUID features once, required exactly where the baseline sets its bit (less those
    # no hypervisor gives, which are disabled).
    xml = open(FEATURES_XML).read()
    cpuid = {}
    for m in re.finditer(r"<feature name='([^']+)'[^>]*>(?:\s*<alias[^>]*/>)*\s*<cpuid ([^/]*)/>", xml):
        a = dict(re.findall(r"(\w+)='(0x[0-9a-fA-F]+)'", m[2]))
        reg = next(r for r in REGS if r in a)
        cpuid[m[1]] = (int(a["eax_in"], 16), int(a.get("ecx_in", "0x0"), 16), reg, int(a[reg], 16))
    if set(names) != set(cpuid):
        fail(problems, f"{out}.libvirt.xml: lacks {sorted(set(cpuid) - set(names))}, has unknown {sorted(set(names) - set(cpuid))}")
    for policy, name in listed:
        if name in cpuid and policy == "require":
            leaf, sub, reg, mask = cpuid[name]
            if rows.get((leaf, sub), {}).get(reg, 0) & mask != mask:
                fail(problems, f"{out}.libvirt.xml: requires {name}, which the baseline clears")


def check_xl(problems, out, rows, golden):
    line = open(out + ".xl").read()
    grammar = r'cpuid = \[ ("0x[0-9a-f]{8}(,\d+)?:e[a-d]x=[01xks]{32}(,e[a-d]x=[01xks]{32})*"(, )?)+ \]\n'
    if not re.fullmatch(grammar, line):
        fail(problems, f"{out}.xl: not xl.cfg(5)'s cpuid list: {line!r}")
    for entry in re.findall(r'"([^"]+)"', line):
        where, masks = entry.split(":")
        leaf, _, sub = where.partition(",")
        for part in masks.split(","):
            reg, bits = part.split("=")
            value = rows.get((int(leaf, 16), int(sub or 0)), {}).get(reg, 0)
            for i, c in enumerate(bits):
                if c == "0" and value >> (31 - i) & 1:
                    fail(problems, f"{out}.xl: {where} {reg} bit {31 - i} cleared, set in the baseline")
    if golden and line != open(golden).read():
        fail(problems, f"{out}.xl differs from the reviewed {golden}:\n{line}")


def baseline(leafscope, work, out, inputs):
    run = subprocess.run([leafscope, "--baseline", out] + inputs, cwd=work, capture_output=True, text=True, timeout=120)
    said = re.search(r"ハイパーバイザーの形式から外した機能: (.*)\n", run.stdout)
    return run.returncode, (said[1].split() if said else []), run.stderr


def check_kvm(problems, leafscope, work, recordings):
    try:
        os.close(os.open("/dev/kvm", os.O_RDWR))
    except OSError:
        print("no usable /dev/kvm: the guest is not started")
        return
    this = os.path.join(work, "this.json")
    subprocess.run([leafscope, "--no-ui", "--json", this], cwd=work, capture_output=True, timeout=120)
    vendor = json.load(open(this))["packages"][0]["vendor"]
    same = [r for r in recordings if vendor in open(r, errors="replace").read(4096) or
            raw_rows(r).get((0, 0), {}).get("ebx") == {"GenuineIntel": 0x756e6547, "AuthenticAMD": 0x68747541}.get(vendor)]
    if not same:
        print(f"no recording of {vendor}: the guest is not started")
        return
    status, _, err = baseline(leafscope, work, "kvm", [this, same[0]])
    if status != 0:
        fail(problems, f"kvm baseline: status {status}: {err}")
        return
    line = open(os.path.join(work, "kvm.qemu")).read().strip()
    asks = [{"execute": "qmp_capabilities"}, {"execute": "quit"}]
    run = subprocess.run([QEMU, "-machine", "pc", "-accel", "kvm", "-cpu", line + ",enforce", "-S", "-nodefaults",
                          "-display", "none", "-qmp", "stdio"], input="\n".join(map(json.dumps, asks)) + "\n",
                         capture_output=True, text=True, timeout=60)
    if run.returncode == 0:
        print("the baseline of this machine starts a KVM guest with enforce")
        return
    # Refused: only for bits that KVM offers no guest on this host (its own "host" model lacks them).
    host, _, _ = qemu_words("host", "kvm")
    for text in run.stderr.splitlines():
        m = re.search(r"host doesn't support requested feature: CPUID\.([0-9A-F]+)H:(E[A-D]X)\.\S+ \[bit (\d+)\]", text)
        if m:
            leaf, reg, b = int(m[1], 16), m[2].lower(), int(m[3])
            offered = any(v >> b & 1 for (l, _, r), v in host.items() if l == leaf and r == reg)
            if offered:
                fail(problems, f"kvm: refused {text.strip()}, which KVM offers")
            else:
                print(f"kvm: this host's KVM does not offer: {text.strip()}")
        elif "Host doesn't support requested features" not in text and text.strip():
            fail(problems, f"kvm: QEMU says: {text}")


def main():
    leafscope, golden, *recordings = sys.argv[1:]
    if not shutil.which(QEMU) or not shutil.which("virt-xml-validate"):
        print("qemu-system-x86_64 or virt-xml-validate missing (scripts/setup.sh installs them)")
        return 77
    problems = []
    names = qemu_names()
    with tempfile.TemporaryDirectory() as work:
        for i, pair in enumerate((recordings[0:2], recordings[2:4])):
            out = os.path.join(work, f"g{i}")
            status, left_out, err = baseline(leafscope, work, out, pair)
            if status != 0:
                fail(problems, f"baseline of {pair}: status {status}: {err}")
                continue
            rows = raw_rows(out + ".raw")
            check_qemu(problems, out, rows, left_out, names)
            check_libvirt(problems, out, rows)
            check_xl(problems, out, rows, golden if i == 0 else None)
        check_kvm(problems, leafscope, work, recordings)
    for p in problems:
        print(p)
    print(f"guest forms: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
