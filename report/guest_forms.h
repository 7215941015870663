// A baseline in the languages of the hypervisors that start guests with it: a QEMU -cpu argument, a
// libvirt <cpu> element and the cpuid line of an xl guest configuration.
#pragma once

#include <string>
#include <vector>

#include "capture/cpu_pkg.h"

struct GUEST_FORMS {
  std::string qemu;     // one line: the value of QEMU's -cpu
  std::string libvirt;  // a <cpu> element, lines ending in "\n"
  std::string xl;       // one line: cpuid = [ ... ], as xl.cfg(5) writes it
  // The feature table's short names of the bits the baseline sets that no hypervisor gives a guest
  // (the host's power management, debug store and safer mode; the bits the guest's own system sets;
  // nested virtualisation; bits QEMU has no name for; the hypervisor's own leaves), left out of all
  // three forms, in leaf order.
  std::vector<std::string> left_out;
};

// The forms of one processor's rows, sorted by (leaf, sub-leaf) as BaselineFold::result gives them.
GUEST_FORMS guest_forms(const std::vector<LEAF_ROW>& rows);

// One name of each form for a feature of the table, by its short name.
struct GUEST_NAME {
  const char* feature;  // the feature table's short name
  const char* qemu;     // QEMU's property name; null where QEMU has none
  const char* libvirt;  // libvirt's feature name; null where libvirt has none
};
const std::vector<GUEST_NAME>& guest_names();
