#include "decode/hypervisor.h"

#include "capture/recorded_rows.h"
#include "capture/vendor_rules.h"

namespace {

// Signatures from each product's own documentation or sources (the Linux kernel's, QEMU's, Xen's,
// FreeBSD's, ACRN's headers, Microsoft's documentation of the Hyper-V interface).
constexpr HYPERVISOR_ROW kProducts[] = {
    {"KVMKVMKVM", "KVM", kFvKvm},
    {"Linux KVM Hv", "KVM"},  // KVM's own Hyper-V interface
    {"Microsoft Hv", "Hyper-V", kFvHyperV},
    {"VMwareVMware", "VMware"},
    {"XenVMMXenVMM", "Xen"},
    {"VBoxVBoxVBox", "VirtualBox"},
    {"TCGTCGTCGTCG", "QEMU TCG"},
    {" lrpepyh  vr", "Parallels"},
    {"prl hyperv  ", "Parallels"},
    {"bhyve bhyve ", "bhyve"},
    {"ACRNACRNACRN", "ACRN"},
    {"QNXQVMBSQG", "QNX Hypervisor"},
    {"Jailhouse", "Jailhouse"},
    {"HAXMHAXMHAXM", "Intel HAXM"},
    {"EVMMEVMMEVMM", "Intel KGT"},
    {"___ NVMM ___", "NetBSD NVMM"},
    {"OpenBSDVMM58", "OpenBSD vmm"},
    {"UnisysSpar64", "Unisys s-Par"},
};

// Leaf 40000000h as a hypervisor answers it, or null. Its EAX is the highest hypervisor leaf, from
// 40000000h to 400000FFh by the interface the hypervisors share (KVM's, Hyper-V's, VMware's, Xen's);
// KVM's early hosts answered 0 for 40000001h, beside their signature. A processor from before
// hypervisors existed may set leaf 1 ECX bit 31 and answer zeros there, which names no hypervisor.
std::optional<REG32> hypervisor_leaf(const CPU_PKG& pkg) {
  const std::optional<REG32> r = recorded_answer(pkg, 0x40000000u);
  if (!r) return std::nullopt;
  if (r->eax >= 0x40000000u && r->eax <= 0x400000FFu) return r;
  return r->eax == 0 && (r->ebx & 0xFF) != 0 ? r : std::nullopt;
}

}  // namespace

std::optional<std::string> hypervisor_signature(const CPU_PKG& pkg) {
  const std::optional<REG32> r = hypervisor_leaf(pkg);
  if (!r) return std::nullopt;
  std::string text;
  for (const char c : register_bytes(r->ebx, r->ecx, r->edx)) {
    if (c == '\0') break;
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return text;
}

const HYPERVISOR_ROW* hypervisor_row(const std::string& signature) {
  for (const HYPERVISOR_ROW& row : kProducts)
    if (signature == row.signature) return &row;
  return nullptr;
}

const HYPERVISOR_ROW* hypervisor_row(const CPU_PKG& pkg) {
  const std::optional<std::string> signature = hypervisor_signature(pkg);
  return signature ? hypervisor_row(*signature) : nullptr;
}

std::optional<std::string> hypervisor_product(const std::string& signature) {
  const HYPERVISOR_ROW* row = hypervisor_row(signature);
  return row ? std::optional<std::string>(row->product) : std::nullopt;
}

std::optional<uint32_t> hypervisor_highest_leaf(const CPU_PKG& pkg) {
  const std::optional<REG32> r = hypervisor_leaf(pkg);
  if (!r) return std::nullopt;
  return r->eax;
}

bool hypervisor_bit_without_leaves(const CPU_PKG& pkg) {
  return bit(answer(pkg, 1).ecx, 31) && !hypervisor_leaf(pkg);
}
