// The hypervisor a package runs under, as leaf 40000000h states it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "capture/cpu_pkg.h"

// The hypervisor's signature, the 12 bytes of leaf 40000000h EBX, ECX and EDX ("KVMKVMKVM",
// "Microsoft Hv", "VMwareVMware"): up to the first NUL, every byte outside printable ASCII as "?",
// so that any reader may show it. None when the package recorded no leaf 40000000h (leaf 1 ECX bit 31
// clear: no hypervisor said it was there), or when its EAX is no highest leaf of the hypervisor range.
std::optional<std::string> hypervisor_signature(const CPU_PKG& pkg);

// One hypervisor, as the vendor table's rows name a processor's vendor: its signature, its product,
// and the FeatureVendor bit of the feature table's rows for the interface it offers (0: none there).
struct HYPERVISOR_ROW {
  const char* signature;  // leaf 40000000h EBX, ECX, EDX up to the first NUL
  const char* product;
  uint16_t feature_vendor = 0;
};

// The row of a signature (as hypervisor_signature gives it), or of the package's hypervisor; null for
// a signature the table does not hold, or a package without hypervisor leaves.
const HYPERVISOR_ROW* hypervisor_row(const std::string& signature);
const HYPERVISOR_ROW* hypervisor_row(const CPU_PKG& pkg);

// The product that a signature (as hypervisor_signature gives it) stands for, such as "KVM" for
// "KVMKVMKVM" or "Hyper-V" for "Microsoft Hv"; none for a signature the table does not hold.
std::optional<std::string> hypervisor_product(const std::string& signature);

// The highest hypervisor leaf, leaf 40000000h EAX as the hypervisor states it (capture reads at most
// up to 400000FFh); none where hypervisor_signature is none.
std::optional<uint32_t> hypervisor_highest_leaf(const CPU_PKG& pkg);

// Leaf 1 ECX bit 31 set, and yet no hypervisor leaves (a processor from before hypervisors, or a
// recording without them).
bool hypervisor_bit_without_leaves(const CPU_PKG& pkg);
