// The hypervisor forms of a baseline. The names are public facts of the two programs: QEMU's feature
// property names (target/i386/cpu.c, feature_word_info, QEMU 7.2) and libvirt's (src/cpu_map/
// x86_features.xml, libvirt 9.0), each placed by the leaf, register and bit it stands for, and keyed
// here by the short name the feature table gives that bit. The xl form is the "xend" cpuid syntax of
// xl.cfg(5): "leaf[,subleaf]:reg=bitstring", 32 characters from bit 31, 'x' keeping the default
// policy's value and '0' clearing the bit.
#include "report/guest_forms.h"

#include <algorithm>
#include <set>

#include "base/text_format.h"
#include "capture/vendor_rules.h"
#include "decode/feature_table.h"
#include "report/baseline.h"

namespace {

// By the feature table's order.
const std::vector<GUEST_NAME> kNames = {
    {"fpu", "fpu", "fpu"},
    {"vme", "vme", "vme"},
    {"de", "de", "de"},
    {"pse", "pse", "pse"},
    {"tsc", "tsc", "tsc"},
    {"msr", "msr", "msr"},
    {"pae", "pae", "pae"},
    {"mce", "mce", "mce"},
    {"cx8", "cx8", "cx8"},
    {"apic", "apic", "apic"},
    {"sep", "sep", "sep"},
    {"mtrr", "mtrr", "mtrr"},
    {"pge", "pge", "pge"},
    {"mca", "mca", "mca"},
    {"cmov", "cmov", "cmov"},
    {"pat", "pat", "pat"},
    {"pse36", "pse36", "pse36"},
    {"pn", "pn", "pn"},
    {"clflush", "clflush", "clflush"},
    {"dts", "ds", "ds"},
    {"acpi", "acpi", "acpi"},
    {"mmx", "mmx", "mmx"},
    {"fxsr", "fxsr", "fxsr"},
    {"sse", "sse", "sse"},
    {"sse2", "sse2", "sse2"},
    {"ss", "ss", "ss"},
    {"ht", "ht", "ht"},
    {"tm", "tm", "tm"},
    {"ia64", "ia64", "ia64"},
    {"pbe", "pbe", "pbe"},
    {"pni", "pni", "pni"},
    {"pclmulqdq", "pclmulqdq", "pclmuldq"},
    {"dtes64", "dtes64", "dtes64"},
    {"monitor", "monitor", "monitor"},
    {"ds_cpl", "ds-cpl", "ds_cpl"},
    {"vmx", "vmx", "vmx"},
    {"smx", "smx", "smx"},
    {"est", "est", "est"},
    {"tm2", "tm2", "tm2"},
    {"ssse3", "ssse3", "ssse3"},
    {"cid", "cid", "cid"},
    {"fma", "fma", "fma"},
    {"cx16", "cx16", "cx16"},
    {"xtpr", "xtpr", "xtpr"},
    {"pdcm", "pdcm", "pdcm"},
    {"pcid", "pcid", "pcid"},
    {"dca", "dca", "dca"},
    {"sse4_1", "sse4.1", "sse4.1"},
    {"sse4_2", "sse4.2", "sse4.2"},
    {"x2apic", "x2apic", "x2apic"},
    {"movbe", "movbe", "movbe"},
    {"popcnt", "popcnt", "popcnt"},
    {"tsc_deadline_timer", "tsc-deadline", "tsc-deadline"},
    {"aes", "aes", "aes"},
    {"xsave", "xsave", "xsave"},
    {"osxsave", nullptr, "osxsave"},
    {"avx", "avx", "avx"},
    {"f16c", "f16c", "f16c"},
    {"rdrand", "rdrand", "rdrand"},
    {"hypervisor", "hypervisor", "hypervisor"},
    {"arat", "arat", "arat"},
    {"fsgsbase", "fsgsbase", "fsgsbase"},
    {"tsc_adjust", "tsc-adjust", "tsc_adjust"},
    {"sgx", "sgx", "sgx"},
    {"bmi1", "bmi1", "bmi1"},
    {"hle", "hle", "hle"},
    {"avx2", "avx2", "avx2"},
    {"smep", "smep", "smep"},
    {"bmi2", "bmi2", "bmi2"},
    {"erms", "erms", "erms"},
    {"invpcid", "invpcid", "invpcid"},
    {"rtm", "rtm", "rtm"},
    {"cqm", nullptr, "cmt"},
    {"mpx", "mpx", "mpx"},
    {"avx512f", "avx512f", "avx512f"},
    {"avx512dq", "avx512dq", "avx512dq"},
    {"rdseed", "rdseed", "rdseed"},
    {"adx", "adx", "adx"},
    {"smap", "smap", "smap"},
    {"avx512ifma", "avx512ifma", "avx512ifma"},
    {"pcommit", "pcommit", "pcommit"},
    {"clflushopt", "clflushopt", "clflushopt"},
    {"clwb", "clwb", "clwb"},
    {"intel_pt", "intel-pt", "intel-pt"},
    {"avx512pf", "avx512pf", "avx512pf"},
    {"avx512er", "avx512er", "avx512er"},
    {"avx512cd", "avx512cd", "avx512cd"},
    {"sha_ni", "sha-ni", "sha-ni"},
    {"avx512bw", "avx512bw", "avx512bw"},
    {"avx512vl", "avx512vl", "avx512vl"},
    {"avx512vbmi", "avx512vbmi", "avx512vbmi"},
    {"umip", "umip", "umip"},
    {"pku", "pku", "pku"},
    {"ospke", nullptr, "ospke"},
    {"waitpkg", "waitpkg", "waitpkg"},
    {"avx512_vbmi2", "avx512vbmi2", "avx512vbmi2"},
    {"gfni", "gfni", "gfni"},
    {"vaes", "vaes", "vaes"},
    {"vpclmulqdq", "vpclmulqdq", "vpclmulqdq"},
    {"avx512_vnni", "avx512vnni", "avx512vnni"},
    {"avx512_bitalg", "avx512bitalg", "avx512bitalg"},
    {"avx512_vpopcntdq", "avx512-vpopcntdq", "avx512-vpopcntdq"},
    {"la57", "la57", "la57"},
    {"rdpid", "rdpid", "rdpid"},
    {"bus_lock_detect", "bus-lock-detect", "bus-lock-detect"},
    {"cldemote", "cldemote", "cldemote"},
    {"movdiri", "movdiri", "movdiri"},
    {"movdir64b", "movdir64b", "movdir64b"},
    {"sgx_lc", "sgxlc", "sgxlc"},
    {"pks", "pks", "pks"},
    {"avx512_4vnniw", "avx512-4vnniw", "avx512-4vnniw"},
    {"avx512_4fmaps", "avx512-4fmaps", "avx512-4fmaps"},
    {"fsrm", "fsrm", "fsrm"},
    {"avx512_vp2intersect", "avx512-vp2intersect", "avx512-vp2intersect"},
    {"md_clear", "md-clear", "md-clear"},
    {"serialize", "serialize", "serialize"},
    {"tsxldtrk", "tsx-ldtrk", "tsx-ldtrk"},
    {"pconfig", nullptr, "pconfig"},
    {"arch_lbr", "arch-lbr", "arch-lbr"},
    {"amx_bf16", "amx-bf16", "amx-bf16"},
    {"avx512_fp16", "avx512-fp16", "avx512-fp16"},
    {"amx_tile", "amx-tile", "amx-tile"},
    {"amx_int8", "amx-int8", "amx-int8"},
    {"spec_ctrl", "spec-ctrl", "spec-ctrl"},
    {"intel_stibp", "stibp", "stibp"},
    {"arch_capabilities", "arch-capabilities", "arch-capabilities"},
    {"core_capabilities", "core-capability", "core-capability"},
    {"spec_ctrl_ssbd", "ssbd", "ssbd"},
    {"avx_vnni", "avx-vnni", "avx-vnni"},
    {"avx512_bf16", "avx512-bf16", "avx512-bf16"},
    {"xsaveopt", "xsaveopt", "xsaveopt"},
    {"xsavec", "xsavec", "xsavec"},
    {"xgetbv1", "xgetbv1", "xgetbv1"},
    {"xsaves", "xsaves", "xsaves"},
    {"xfd", "xfd", "xfd"},
    {"cqm_mbm_total", nullptr, "mbm_total"},
    {"cqm_mbm_local", nullptr, "mbm_local"},
    {"sgx1", "sgx1", "sgx1"},
    {"sgx2", "sgx2", "sgx2"},
    {"sgx_exinfo", "sgx-exinfo", "sgx-exinfo"},
    {"pt_lip", "intel-pt-lip", "intel-pt-lip"},
    {"syscall", "syscall", "syscall"},
    {"nx", "nx", "nx"},
    {"mmxext", "mmxext", "mmxext"},
    {"fxsr_opt", "fxsr-opt", "fxsr_opt"},
    {"pdpe1gb", "pdpe1gb", "pdpe1gb"},
    {"rdtscp", "rdtscp", "rdtscp"},
    {"lm", "lm", "lm"},
    {"3dnowext", "3dnowext", "3dnowext"},
    {"3dnow", "3dnow", "3dnow"},
    {"lahf_lm", "lahf-lm", "lahf_lm"},
    {"cmp_legacy", "cmp-legacy", "cmp_legacy"},
    {"svm", "svm", "svm"},
    {"extapic", "extapic", "extapic"},
    {"cr8_legacy", "cr8legacy", "cr8legacy"},
    {"abm", "abm", "abm"},
    {"sse4a", "sse4a", "sse4a"},
    {"misalignsse", "misalignsse", "misalignsse"},
    {"3dnowprefetch", "3dnowprefetch", "3dnowprefetch"},
    {"osvw", "osvw", "osvw"},
    {"ibs", "ibs", "ibs"},
    {"xop", "xop", "xop"},
    {"skinit", "skinit", "skinit"},
    {"wdt", "wdt", "wdt"},
    {"lwp", "lwp", "lwp"},
    {"fma4", "fma4", "fma4"},
    {"tce", "tce", "tce"},
    {"nodeid_msr", "nodeid-msr", "nodeid_msr"},
    {"tbm", "tbm", "tbm"},
    {"topoext", "topoext", "topoext"},
    {"perfctr_core", "perfctr-core", "perfctr_core"},
    {"perfctr_nb", "perfctr-nb", "perfctr_nb"},
    {"constant_tsc", "invtsc", "invtsc"},
    {"clzero", "clzero", "clzero"},
    {"xsaveerptr", "xsaveerptr", "xsaveerptr"},
    {"wbnoinvd", "wbnoinvd", "wbnoinvd"},
    {"amd_ibpb", "ibpb", "ibpb"},
    {"amd_ibrs", "ibrs", "ibrs"},
    {"amd_stibp", "amd-stibp", "amd-stibp"},
    {"amd_ssbd", "amd-ssbd", "amd-ssbd"},
    {"virt_ssbd", "virt-ssbd", "virt-ssbd"},
    {"amd_ssb_no", "amd-no-ssb", "amd-no-ssb"},
    {"npt", "npt", "npt"},
    {"lbrv", "lbrv", "lbrv"},
    {"svm_lock", "svm-lock", "svm-lock"},
    {"nrip_save", "nrip-save", "nrip-save"},
    {"tsc_scale", "tsc-scale", "tsc-scale"},
    {"vmcb_clean", "vmcb-clean", "vmcb-clean"},
    {"flushbyasid", "flushbyasid", "flushbyasid"},
    {"decodeassists", "decodeassists", "decodeassists"},
    {"pausefilter", "pause-filter", "pause-filter"},
    {"pfthreshold", "pfthreshold", "pfthreshold"},
    {"avic", "avic", "avic"},
    {"v_vmsave_vmload", "v-vmsave-vmload", "v-vmsave-vmload"},
    {"vgif", "vgif", "vgif"},
    {"nestedvirtvmcbaddrchk", "svme-addr-chk", "svme-addr-chk"},
    {"rng", "xstore", nullptr},
    {"rng_en", "xstore-en", nullptr},
    {"ace", "xcrypt", nullptr},
    {"ace_en", "xcrypt-en", nullptr},
    {"ace2", "ace2", nullptr},
    {"ace2_en", "ace2-en", nullptr},
    {"phe", "phe", nullptr},
    {"phe_en", "phe-en", nullptr},
    {"pmm", "pmm", nullptr},
    {"pmm_en", "pmm-en", nullptr},
};

// libvirt names of bits the feature table does not name (AMD's CVT16, the SGX attributes): a baseline
// never sets them, so the element disables them.
constexpr const char* kLibvirtOnly[] = {"cvt16", "sgx-debug", "sgx-kss", "sgx-mode64", "sgx-provisionkey", "sgx-tokenkey"};

// Bits that no hypervisor gives a guest however it is asked: the host's thermal and power control,
// debug store and safer mode, direct cache access, the bits the guest's own system sets in CR4, and
// nested virtualisation, which a guest definition cannot require.
constexpr const char* kNeverGiven[] = {"acpi",    "tm",   "pbe", "dts", "dtes64", "monitor", "ds_cpl",  "vmx",
                                       "smx",     "est",  "tm2", "xtpr", "dca",   "osxsave", "ospke",   "svm"};

bool never_given(const std::string& name) {
  return std::find(std::begin(kNeverGiven), std::end(kNeverGiven), name) != std::end(kNeverGiven);
}

const GUEST_NAME* name_of(const std::string& feature) {
  for (const GUEST_NAME& n : kNames)
    if (feature == n.feature) return &n;
  return nullptr;
}

// The registers that list XSAVE state components (0Dh.0 EDX:EAX, 0Dh.1 EDX:ECX): a hypervisor works
// them out from the features it gives.
bool component_register(uint32_t leaf, uint32_t sub, unsigned reg) {
  return leaf == 0xD && ((sub == 0 && (reg == EAX || reg == EDX)) || (sub == 1 && (reg == ECX || reg == EDX)));
}

constexpr const char* kXlRegisters[] = {"eax", "ebx", "ecx", "edx"};

bool hypervisor_leaf(uint32_t leaf) { return leaf >= 0x40000000u && leaf < 0x80000000u; }

// A value of QEMU's -cpu: a comma doubled, as its option parser reads one.
std::string qemu_value(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == ',' ? std::string(",,") : std::string(1, c);
  return out;
}

std::string xml_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '\'') out += "&apos;";
    else out += c;
  }
  return out;
}

REG32 row_of(const std::vector<LEAF_ROW>& rows, uint32_t leaf, uint32_t sub) {
  for (const LEAF_ROW& r : rows)
    if (r.leaf == leaf && r.sub == sub) return r.r;
  return {};
}

}  // namespace

const std::vector<GUEST_NAME>& guest_names() { return kNames; }

GUEST_FORMS guest_forms(const std::vector<LEAF_ROW>& rows) {
  GUEST_FORMS out;
  const REG32 leaf0 = row_of(rows, 0, 0);
  CPU_PKG probe;
  probe.set_table(CPU_PKG::Table::basic, {leaf0});
  const uint16_t vendors = feature_vendors(probe);

  // Every named bit the baseline sets, given or left out; and the xl masks of its feature registers.
  std::set<std::string> given;
  std::vector<std::string> qemu_flags, xl_leaves;
  // Leaves whose features the table gives by sub-leaf take one in the xl form ("7,0:ebx=...").
  std::set<uint32_t> subleafed;
  for (const FEATURE_ROW& f : feature_rows())
    if (f.sub != 0) subleafed.insert(f.leaf);
  for (const LEAF_ROW& row : rows) {
    std::string masks;
    for (unsigned reg = 0; reg < 4; ++reg) {
      if (component_register(row.leaf, row.sub, reg)) continue;
      const REGISTER_ROWS names = register_rows(vendors, row.leaf, row.sub, reg);
      std::string mask;
      bool any = false;
      for (int b = 31; b >= 0; --b) {
        const FEATURE_ROW* f = names.bit[b];
        const bool named = f != nullptr && f->name[0] != '\0';
        const bool set = bit(register_of(row.r, reg), static_cast<unsigned>(b));
        mask += named && !set ? '0' : 'x';
        any = any || (named && !set);
        if (!named || !set) continue;
        const std::string name = f->name;
        const GUEST_NAME* n = name_of(name);
        // AMD's SVM leaf describes the nested virtualisation that goes with svm.
        if (hypervisor_leaf(row.leaf) || row.leaf == 0x8000000Au || never_given(name) || n == nullptr || n->qemu == nullptr) {
          if (std::find(out.left_out.begin(), out.left_out.end(), name) == out.left_out.end()) out.left_out.push_back(name);
        } else if (given.insert(name).second) {
          qemu_flags.push_back(n->qemu);
        }
      }
      // A register whose named bits are all set keeps the default policy: nothing to say.
      if (any && !hypervisor_leaf(row.leaf)) masks += strf("%s%s=%s", masks.empty() ? "" : ",", kXlRegisters[reg], mask.c_str());
    }
    if (masks.empty()) continue;
    const std::string leaf = subleafed.count(row.leaf) != 0 ? strf("0x%08x,%u", row.leaf, row.sub) : strf("0x%08x", row.leaf);
    xl_leaves.push_back("\"" + leaf + ":" + masks + "\"");
  }
  // A bit another leaf stands for (AMD's copies of leaf 1 in 80000001h EDX) is given with that leaf.
  std::erase_if(out.left_out, [&](const std::string& name) { return given.count(name) != 0; });

  const std::string vendor = vendor_text(leaf0);
  const REG32 leaf1 = row_of(rows, 1, 0);
  const SIGNATURE sig = signature(leaf1.eax);
  // The brand up to its first NUL, printable ASCII as QEMU's model-id takes it.
  std::string brand;
  for (uint32_t i = 0; i < 3; ++i) {
    const REG32 r = row_of(rows, 0x80000002u + i, 0);
    brand += register_bytes(r.eax, r.ebx, r.ecx) + register_bytes(r.edx, 0, 0).substr(0, 4);
  }
  brand = brand.substr(0, brand.find('\0'));
  for (char& c : brand)
    if (c < 0x20 || c >= 0x7F) c = '?';
  while (!brand.empty() && brand.back() == ' ') brand.pop_back();
  brand.erase(0, brand.find_first_not_of(' ') == std::string::npos ? brand.size() : brand.find_first_not_of(' '));
  out.qemu = strf("base,vendor=%s,family=%u,model=%u,stepping=%u,level=%u,xlevel=0x%08x", qemu_value(vendor).c_str(),
                  sig.display_family, sig.display_model, sig.stepping, leaf0.eax, row_of(rows, 0x80000000u, 0).eax);
  if (!brand.empty()) out.qemu += ",model-id=" + qemu_value(brand);
  for (const std::string& flag : qemu_flags) out.qemu += ",+" + flag;

  out.libvirt = "<cpu mode='custom' match='exact' check='full'>\n  <model fallback='forbid'>qemu64</model>\n";
  const Vendor v = vendor_rules(leaf0).vendor;
  const char* libvirt_vendor = v == Vendor::intel ? "Intel" : v == Vendor::amd ? "AMD" : v == Vendor::hygon ? "Hygon" : nullptr;
  if (libvirt_vendor != nullptr) out.libvirt += strf("  <vendor>%s</vendor>\n", libvirt_vendor);
  std::set<std::string> listed;
  for (const GUEST_NAME& n : kNames) {
    if (n.libvirt == nullptr || !listed.insert(n.libvirt).second) continue;
    out.libvirt += strf("  <feature policy='%s' name='%s'/>\n", given.count(n.feature) != 0 ? "require" : "disable",
                        xml_text(n.libvirt).c_str());
  }
  for (const char* name : kLibvirtOnly) out.libvirt += strf("  <feature policy='disable' name='%s'/>\n", name);
  out.libvirt += "</cpu>\n";

  out.xl = "cpuid = [ ";
  for (std::size_t i = 0; i < xl_leaves.size(); ++i) out.xl += (i == 0 ? "" : ", ") + xl_leaves[i];
  out.xl += " ]";
  return out;
}
