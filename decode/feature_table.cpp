// The feature table. Facts come from the Intel SDM vol. 2A (CPUID), the AMD APM vol. 3 appendix E, the
// Linux kernel's arch/x86/include/asm/cpufeatures.h (the short names), VIA's PadLock and Transmeta's
// documentation for their leaves, Microsoft's Hypervisor Top-Level Functional Specification and the
// kernel's Documentation/virt/kvm/x86/cpuid.rst; the rows are our own.
#include "decode/feature_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "capture/recorded_rows.h"
#include "capture/vendor_rules.h"
#include "decode/hypervisor.h"

namespace {

constexpr uint16_t ANY = kFvAnyCpu, INTEL = kFvIntel, NOTINTEL = kFvNotIntel;
constexpr uint16_t CENTAUR = kFvCentaur, TRANSMETA = kFvTransmeta, HV = kFvHyperV, KVM = kFvKvm;
constexpr uint8_t EVERY = kEverySub;

constexpr FEATURE_ROW kRows[] = {
    // Leaf 1 EDX: SDM table 1-20 "Feature information returned in EDX", APM CPUID Fn0000_0001_EDX.
    {ANY, 0x1, 0, EDX, 0, "fpu", "x87 FPU on chip"},
    {ANY, 0x1, 0, EDX, 1, "vme", "virtual-8086 mode enhancements"},
    {ANY, 0x1, 0, EDX, 2, "de", "debugging extensions"},
    {ANY, 0x1, 0, EDX, 3, "pse", "page size extension"},
    {ANY, 0x1, 0, EDX, 4, "tsc", "time stamp counter"},
    {ANY, 0x1, 0, EDX, 5, "msr", "RDMSR and WRMSR"},
    {ANY, 0x1, 0, EDX, 6, "pae", "physical address extension"},
    {ANY, 0x1, 0, EDX, 7, "mce", "machine check exception"},
    {ANY, 0x1, 0, EDX, 8, "cx8", "CMPXCHG8B"},
    {ANY, 0x1, 0, EDX, 9, "apic", "APIC on chip"},
    {ANY, 0x1, 0, EDX, 11, "sep", "SYSENTER and SYSEXIT"},
    {ANY, 0x1, 0, EDX, 12, "mtrr", "memory type range registers"},
    {ANY, 0x1, 0, EDX, 13, "pge", "page global bit"},
    {ANY, 0x1, 0, EDX, 14, "mca", "machine check architecture"},
    {ANY, 0x1, 0, EDX, 15, "cmov", "conditional move instructions"},
    {ANY, 0x1, 0, EDX, 16, "pat", "page attribute table"},
    {ANY, 0x1, 0, EDX, 17, "pse36", "36-bit page size extension"},
    {ANY, 0x1, 0, EDX, 18, "pn", "processor serial number"},
    {ANY, 0x1, 0, EDX, 19, "clflush", "CLFLUSH"},
    {ANY, 0x1, 0, EDX, 21, "dts", "debug store"},
    {ANY, 0x1, 0, EDX, 22, "acpi", "thermal monitor and software controlled clock"},
    {ANY, 0x1, 0, EDX, 23, "mmx", "MMX"},
    {ANY, 0x1, 0, EDX, 24, "fxsr", "FXSAVE and FXRSTOR"},
    {ANY, 0x1, 0, EDX, 25, "sse", "SSE"},
    {ANY, 0x1, 0, EDX, 26, "sse2", "SSE2"},
    {ANY, 0x1, 0, EDX, 27, "ss", "self snoop"},
    {ANY, 0x1, 0, EDX, 28, "ht", "max APIC IDs field valid (hyper-threading, multi-core)"},
    {ANY, 0x1, 0, EDX, 29, "tm", "thermal monitor"},
    {ANY, 0x1, 0, EDX, 30, "ia64", "IA-64 processor running x86 code"},
    {ANY, 0x1, 0, EDX, 31, "pbe", "pending break enable"},
    // Leaf 1 ECX: SDM table 1-19, APM Fn0000_0001_ECX; bit 31 is the hypervisor's (APM).
    {ANY, 0x1, 0, ECX, 0, "pni", "SSE3"},
    {ANY, 0x1, 0, ECX, 1, "pclmulqdq", "PCLMULQDQ"},
    {ANY, 0x1, 0, ECX, 2, "dtes64", "64-bit debug store"},
    {ANY, 0x1, 0, ECX, 3, "monitor", "MONITOR and MWAIT"},
    {ANY, 0x1, 0, ECX, 4, "ds_cpl", "CPL qualified debug store"},
    {ANY, 0x1, 0, ECX, 5, "vmx", "virtual machine extensions"},
    {ANY, 0x1, 0, ECX, 6, "smx", "safer mode extensions"},
    {ANY, 0x1, 0, ECX, 7, "est", "Enhanced Intel SpeedStep"},
    {ANY, 0x1, 0, ECX, 8, "tm2", "thermal monitor 2"},
    {ANY, 0x1, 0, ECX, 9, "ssse3", "SSSE3"},
    {ANY, 0x1, 0, ECX, 10, "cid", "L1 context ID"},
    {ANY, 0x1, 0, ECX, 11, "sdbg", "IA32_DEBUG_INTERFACE MSR for silicon debug"},
    {ANY, 0x1, 0, ECX, 12, "fma", "FMA3"},
    {ANY, 0x1, 0, ECX, 13, "cx16", "CMPXCHG16B"},
    {ANY, 0x1, 0, ECX, 14, "xtpr", "xTPR update control"},
    {ANY, 0x1, 0, ECX, 15, "pdcm", "perfmon and debug capability MSR"},
    {ANY, 0x1, 0, ECX, 17, "pcid", "process-context identifiers"},
    {ANY, 0x1, 0, ECX, 18, "dca", "direct cache access"},
    {ANY, 0x1, 0, ECX, 19, "sse4_1", "SSE4.1"},
    {ANY, 0x1, 0, ECX, 20, "sse4_2", "SSE4.2"},
    {ANY, 0x1, 0, ECX, 21, "x2apic", "x2APIC"},
    {ANY, 0x1, 0, ECX, 22, "movbe", "MOVBE"},
    {ANY, 0x1, 0, ECX, 23, "popcnt", "POPCNT"},
    {ANY, 0x1, 0, ECX, 24, "tsc_deadline_timer", "APIC timer TSC deadline mode"},
    {ANY, 0x1, 0, ECX, 25, "aes", "AES-NI"},
    {ANY, 0x1, 0, ECX, 26, "xsave", "XSAVE, XRSTOR, XSETBV, XGETBV"},
    {ANY, 0x1, 0, ECX, 27, "osxsave", "XSAVE enabled by the OS (CR4.OSXSAVE)"},
    {ANY, 0x1, 0, ECX, 28, "avx", "AVX"},
    {ANY, 0x1, 0, ECX, 29, "f16c", "16-bit floating-point conversion"},
    {ANY, 0x1, 0, ECX, 30, "rdrand", "RDRAND"},
    {ANY, 0x1, 0, ECX, 31, "hypervisor", "running under a hypervisor"},
    // Leaf 5: SDM "MONITOR/MWAIT leaf".
    {ANY, 0x5, 0, ECX, 0, "mwait_ext", "MONITOR/MWAIT extensions enumerated"},
    {ANY, 0x5, 0, ECX, 1, "mwait_intr_break", "interrupts break MWAIT even when masked"},
    {INTEL, 0x5, 0, ECX, 3, "monitorless_mwait", "monitorless MWAIT"},
    // Leaf 6: SDM "Thermal and power management leaf", APM Fn0000_0006.
    {ANY, 0x6, 0, EAX, 0, "dtherm", "digital temperature sensor"},
    {ANY, 0x6, 0, EAX, 1, "ida", "Intel Turbo Boost Technology"},
    {ANY, 0x6, 0, EAX, 2, "arat", "APIC timer always running"},
    {ANY, 0x6, 0, EAX, 4, "pln", "power limit notification"},
    {ANY, 0x6, 0, EAX, 5, "ecmd", "extended clock modulation duty"},
    {ANY, 0x6, 0, EAX, 6, "pts", "package thermal management"},
    {ANY, 0x6, 0, EAX, 7, "hwp", "hardware-controlled performance states"},
    {ANY, 0x6, 0, EAX, 8, "hwp_notify", "HWP notification"},
    {ANY, 0x6, 0, EAX, 9, "hwp_act_window", "HWP activity window"},
    {ANY, 0x6, 0, EAX, 10, "hwp_epp", "HWP energy performance preference"},
    {ANY, 0x6, 0, EAX, 11, "hwp_pkg_req", "HWP package level request"},
    {ANY, 0x6, 0, EAX, 13, "hdc", "hardware duty cycling"},
    {ANY, 0x6, 0, EAX, 14, "turbo_max_3", "Intel Turbo Boost Max Technology 3.0"},
    {ANY, 0x6, 0, EAX, 15, "hwp_highest_perf_change", "HWP highest performance change interrupt"},
    {ANY, 0x6, 0, EAX, 16, "hwp_peci_override", "HWP PECI override"},
    {ANY, 0x6, 0, EAX, 17, "flexible_hwp", "flexible HWP"},
    {ANY, 0x6, 0, EAX, 18, "hwp_fast_msr", "fast access mode for IA32_HWP_REQUEST"},
    {ANY, 0x6, 0, EAX, 19, "hfi", "hardware feedback interface"},
    {ANY, 0x6, 0, EAX, 20, "hwp_ignore_idle", "ignoring idle logical processor HWP request"},
    {ANY, 0x6, 0, EAX, 23, "itd", "Intel Thread Director"},
    {ANY, 0x6, 0, EAX, 24, "therm_intr_bit25", "IA32_THERM_INTERRUPT bit 25"},
    {ANY, 0x6, 0, ECX, 0, "aperfmperf", "hardware coordination feedback (APERF, MPERF)"},
    {ANY, 0x6, 0, ECX, 1, "acnt2", "ACNT2"},
    {ANY, 0x6, 0, ECX, 3, "epb", "performance-energy bias preference"},
    {ANY, 0x6, 0, EDX, 0, "hfi_perf", "HFI performance capability reporting"},
    {ANY, 0x6, 0, EDX, 1, "hfi_eff", "HFI energy efficiency capability reporting"},
    // Leaf 7 sub-leaf 0 EBX: SDM "Structured extended feature flags", APM Fn0000_0007_EBX.
    {ANY, 0x7, 0, EBX, 0, "fsgsbase", "RDFSBASE, RDGSBASE, WRFSBASE, WRGSBASE"},
    {ANY, 0x7, 0, EBX, 1, "tsc_adjust", "IA32_TSC_ADJUST MSR"},
    {ANY, 0x7, 0, EBX, 2, "sgx", "Software Guard Extensions"},
    {ANY, 0x7, 0, EBX, 3, "bmi1", "BMI1"},
    {ANY, 0x7, 0, EBX, 4, "hle", "hardware lock elision"},
    {ANY, 0x7, 0, EBX, 5, "avx2", "AVX2"},
    {ANY, 0x7, 0, EBX, 6, "fdp_excptn_only", "x87 FDP updated only on exceptions"},
    {ANY, 0x7, 0, EBX, 7, "smep", "supervisor-mode execution prevention"},
    {ANY, 0x7, 0, EBX, 8, "bmi2", "BMI2"},
    {ANY, 0x7, 0, EBX, 9, "erms", "enhanced REP MOVSB/STOSB"},
    {ANY, 0x7, 0, EBX, 10, "invpcid", "INVPCID"},
    {ANY, 0x7, 0, EBX, 11, "rtm", "restricted transactional memory"},
    {ANY, 0x7, 0, EBX, 12, "cqm", "RDT monitoring"},
    {ANY, 0x7, 0, EBX, 13, "zero_fcs_fds", "x87 FCS and FDS deprecated"},
    {ANY, 0x7, 0, EBX, 14, "mpx", "memory protection extensions"},
    {ANY, 0x7, 0, EBX, 15, "rdt_a", "RDT allocation"},
    {ANY, 0x7, 0, EBX, 16, "avx512f", "AVX-512 foundation"},
    {ANY, 0x7, 0, EBX, 17, "avx512dq", "AVX-512 doubleword and quadword"},
    {ANY, 0x7, 0, EBX, 18, "rdseed", "RDSEED"},
    {ANY, 0x7, 0, EBX, 19, "adx", "ADCX and ADOX"},
    {ANY, 0x7, 0, EBX, 20, "smap", "supervisor-mode access prevention"},
    {ANY, 0x7, 0, EBX, 21, "avx512ifma", "AVX-512 integer fused multiply-add"},
    {INTEL, 0x7, 0, EBX, 22, "pcommit", "PCOMMIT (withdrawn)"},
    {ANY, 0x7, 0, EBX, 23, "clflushopt", "CLFLUSHOPT"},
    {ANY, 0x7, 0, EBX, 24, "clwb", "CLWB"},
    {ANY, 0x7, 0, EBX, 25, "intel_pt", "Intel Processor Trace"},
    {ANY, 0x7, 0, EBX, 26, "avx512pf", "AVX-512 prefetch"},
    {ANY, 0x7, 0, EBX, 27, "avx512er", "AVX-512 exponential and reciprocal"},
    {ANY, 0x7, 0, EBX, 28, "avx512cd", "AVX-512 conflict detection"},
    {ANY, 0x7, 0, EBX, 29, "sha_ni", "SHA extensions"},
    {ANY, 0x7, 0, EBX, 30, "avx512bw", "AVX-512 byte and word"},
    {ANY, 0x7, 0, EBX, 31, "avx512vl", "AVX-512 vector length"},
    // Leaf 7 sub-leaf 0 ECX (bits 21:17 are the MAWAU value).
    {ANY, 0x7, 0, ECX, 0, "prefetchwt1", "PREFETCHWT1"},
    {ANY, 0x7, 0, ECX, 1, "avx512vbmi", "AVX-512 vector byte manipulation"},
    {ANY, 0x7, 0, ECX, 2, "umip", "user-mode instruction prevention"},
    {ANY, 0x7, 0, ECX, 3, "pku", "protection keys for user-mode pages"},
    {ANY, 0x7, 0, ECX, 4, "ospke", "protection keys enabled by the OS"},
    {ANY, 0x7, 0, ECX, 5, "waitpkg", "UMONITOR, UMWAIT, TPAUSE"},
    {ANY, 0x7, 0, ECX, 6, "avx512_vbmi2", "AVX-512 vector byte manipulation 2"},
    {ANY, 0x7, 0, ECX, 7, "shstk", "CET shadow stack"},
    {ANY, 0x7, 0, ECX, 8, "gfni", "Galois field instructions"},
    {ANY, 0x7, 0, ECX, 9, "vaes", "vector AES"},
    {ANY, 0x7, 0, ECX, 10, "vpclmulqdq", "carry-less multiplication quadword, vector"},
    {ANY, 0x7, 0, ECX, 11, "avx512_vnni", "AVX-512 vector neural network instructions"},
    {ANY, 0x7, 0, ECX, 12, "avx512_bitalg", "AVX-512 bit algorithms"},
    {ANY, 0x7, 0, ECX, 13, "tme", "total memory encryption"},
    {ANY, 0x7, 0, ECX, 14, "avx512_vpopcntdq", "AVX-512 VPOPCNTD and VPOPCNTQ"},
    {ANY, 0x7, 0, ECX, 16, "la57", "5-level paging (57-bit linear addresses)"},
    {ANY, 0x7, 0, ECX, 22, "rdpid", "RDPID"},
    {ANY, 0x7, 0, ECX, 23, "kl", "Key Locker"},
    {ANY, 0x7, 0, ECX, 24, "bus_lock_detect", "OS bus-lock detection"},
    {ANY, 0x7, 0, ECX, 25, "cldemote", "CLDEMOTE"},
    {ANY, 0x7, 0, ECX, 27, "movdiri", "MOVDIRI"},
    {ANY, 0x7, 0, ECX, 28, "movdir64b", "MOVDIR64B"},
    {ANY, 0x7, 0, ECX, 29, "enqcmd", "ENQCMD and ENQCMDS"},
    {ANY, 0x7, 0, ECX, 30, "sgx_lc", "SGX launch configuration"},
    {ANY, 0x7, 0, ECX, 31, "pks", "protection keys for supervisor-mode pages"},
    // Leaf 7 sub-leaf 0 EDX.
    {ANY, 0x7, 0, EDX, 1, "sgx_keys", "SGX attestation services"},
    {ANY, 0x7, 0, EDX, 2, "avx512_4vnniw", "AVX-512 4-register neural network instructions"},
    {ANY, 0x7, 0, EDX, 3, "avx512_4fmaps", "AVX-512 4-register multiply accumulation single precision"},
    {ANY, 0x7, 0, EDX, 4, "fsrm", "fast short REP MOVSB"},
    {ANY, 0x7, 0, EDX, 5, "uintr", "user interrupts"},
    {ANY, 0x7, 0, EDX, 8, "avx512_vp2intersect", "AVX-512 VP2INTERSECT"},
    {ANY, 0x7, 0, EDX, 9, "srbds_ctrl", "SRBDS mitigation MSR"},
    {ANY, 0x7, 0, EDX, 10, "md_clear", "VERW clears CPU buffers"},
    {ANY, 0x7, 0, EDX, 11, "rtm_always_abort", "RTM transactions always abort"},
    {ANY, 0x7, 0, EDX, 13, "tsx_force_abort", "TSX_FORCE_ABORT MSR"},
    {ANY, 0x7, 0, EDX, 14, "serialize", "SERIALIZE"},
    {ANY, 0x7, 0, EDX, 15, "hybrid_cpu", "hybrid part"},
    {ANY, 0x7, 0, EDX, 16, "tsxldtrk", "TSX suspend load address tracking"},
    {ANY, 0x7, 0, EDX, 18, "pconfig", "PCONFIG"},
    {ANY, 0x7, 0, EDX, 19, "arch_lbr", "architectural LBRs"},
    {ANY, 0x7, 0, EDX, 20, "ibt", "CET indirect branch tracking"},
    {ANY, 0x7, 0, EDX, 22, "amx_bf16", "AMX bfloat16"},
    {ANY, 0x7, 0, EDX, 23, "avx512_fp16", "AVX-512 half precision"},
    {ANY, 0x7, 0, EDX, 24, "amx_tile", "AMX tile architecture"},
    {ANY, 0x7, 0, EDX, 25, "amx_int8", "AMX 8-bit integer"},
    {ANY, 0x7, 0, EDX, 26, "spec_ctrl", "IBRS and IBPB"},
    {ANY, 0x7, 0, EDX, 27, "intel_stibp", "single thread indirect branch predictors"},
    {ANY, 0x7, 0, EDX, 28, "flush_l1d", "IA32_FLUSH_CMD MSR"},
    {ANY, 0x7, 0, EDX, 29, "arch_capabilities", "IA32_ARCH_CAPABILITIES MSR"},
    {ANY, 0x7, 0, EDX, 30, "core_capabilities", "IA32_CORE_CAPABILITIES MSR"},
    {ANY, 0x7, 0, EDX, 31, "spec_ctrl_ssbd", "speculative store bypass disable"},
    // Leaf 7 sub-leaf 1.
    {ANY, 0x7, 1, EAX, 0, "sha512", "SHA512 instructions"},
    {ANY, 0x7, 1, EAX, 1, "sm3", "SM3 instructions"},
    {ANY, 0x7, 1, EAX, 2, "sm4", "SM4 instructions"},
    {ANY, 0x7, 1, EAX, 3, "rao_int", "remote atomic operations on integers"},
    {ANY, 0x7, 1, EAX, 4, "avx_vnni", "AVX (VEX) vector neural network instructions"},
    {ANY, 0x7, 1, EAX, 5, "avx512_bf16", "AVX-512 bfloat16"},
    {ANY, 0x7, 1, EAX, 6, "lass", "linear address space separation"},
    {ANY, 0x7, 1, EAX, 7, "cmpccxadd", "CMPccXADD"},
    {ANY, 0x7, 1, EAX, 8, "arch_perfmon_ext", "architectural performance monitoring leaf 23h"},
    {ANY, 0x7, 1, EAX, 10, "fzrm", "fast zero-length REP MOVSB"},
    {ANY, 0x7, 1, EAX, 11, "fsrs", "fast short REP STOSB"},
    {ANY, 0x7, 1, EAX, 12, "fsrc", "fast short REP CMPSB and SCASB"},
    {ANY, 0x7, 1, EAX, 17, "fred", "flexible return and event delivery"},
    {ANY, 0x7, 1, EAX, 18, "lkgs", "LKGS"},
    {ANY, 0x7, 1, EAX, 19, "wrmsrns", "WRMSRNS"},
    {ANY, 0x7, 1, EAX, 21, "amx_fp16", "AMX half precision"},
    {ANY, 0x7, 1, EAX, 22, "hreset", "HRESET"},
    {ANY, 0x7, 1, EAX, 23, "avx_ifma", "AVX (VEX) integer fused multiply-add"},
    {ANY, 0x7, 1, EAX, 26, "lam", "linear address masking"},
    {ANY, 0x7, 1, EAX, 27, "msrlist", "RDMSRLIST and WRMSRLIST"},
    {ANY, 0x7, 1, EBX, 0, "intel_ppin", "protected processor inventory number"},
    {ANY, 0x7, 1, EBX, 1, "pbndkb", "PBNDKB (total storage encryption)"},
    {ANY, 0x7, 1, EDX, 4, "avx_vnni_int8", "AVX VNNI 8-bit integer"},
    {ANY, 0x7, 1, EDX, 5, "avx_ne_convert", "AVX no-exception floating-point conversion"},
    {ANY, 0x7, 1, EDX, 8, "amx_complex", "AMX complex numbers"},
    {ANY, 0x7, 1, EDX, 10, "avx_vnni_int16", "AVX VNNI 16-bit integer"},
    {ANY, 0x7, 1, EDX, 14, "prefetchiti", "PREFETCHIT0 and PREFETCHIT1"},
    {ANY, 0x7, 1, EDX, 15, "user_msr", "URDMSR and UWRMSR"},
    {ANY, 0x7, 1, EDX, 17, "uiret_uif", "UIRET sets UIF from RFLAGS"},
    {ANY, 0x7, 1, EDX, 18, "cet_sss", "CET supervisor shadow stacks safe to use"},
    {ANY, 0x7, 1, EDX, 19, "avx10", "AVX10 converged vector ISA (leaf 24h)"},
    {ANY, 0x7, 1, EDX, 21, "apx_f", "advanced performance extensions foundation"},
    // Leaf 7 sub-leaf 2 EDX.
    {ANY, 0x7, 2, EDX, 0, "psfd", "fast store forwarding predictor disable"},
    {ANY, 0x7, 2, EDX, 1, "ipred_ctrl", "IPRED_DIS controls"},
    {ANY, 0x7, 2, EDX, 2, "rrsba_ctrl", "RRSBA_DIS controls"},
    {ANY, 0x7, 2, EDX, 3, "ddpd_u", "data dependent prefetcher disable"},
    {ANY, 0x7, 2, EDX, 4, "bhi_ctrl", "BHI_DIS_S control"},
    {ANY, 0x7, 2, EDX, 5, "mcdt_no", "no MXCSR configuration dependent timing"},
    {ANY, 0x7, 2, EDX, 6, "uc_lock_disable", "UC-lock disable"},
    {ANY, 0x7, 2, EDX, 7, "monitor_mitg_no", "MONITOR/UMONITOR need no power mitigation"},
    // Leaf 0Ah: SDM "Architectural performance monitoring leaf"; a set EBX bit means the event is
    // missing, so those bits are no features and carry no name.
    {INTEL, 0xA, 0, EBX, 7, "", "top-down slots event unavailable"},
    {INTEL, 0xA, 0, ECX, 0, "fixed_ctr0", "fixed counter 0 supported"},
    {INTEL, 0xA, 0, ECX, 1, "fixed_ctr1", "fixed counter 1 supported"},
    {INTEL, 0xA, 0, ECX, 2, "fixed_ctr2", "fixed counter 2 supported"},
    {INTEL, 0xA, 0, ECX, 3, "fixed_ctr3", "fixed counter 3 supported"},
    {INTEL, 0xA, 0, ECX, 4, "fixed_ctr4", "fixed counter 4 supported"},
    {INTEL, 0xA, 0, ECX, 5, "fixed_ctr5", "fixed counter 5 supported"},
    {INTEL, 0xA, 0, ECX, 6, "fixed_ctr6", "fixed counter 6 supported"},
    {INTEL, 0xA, 0, ECX, 7, "fixed_ctr7", "fixed counter 7 supported"},
    {INTEL, 0xA, 0, EDX, 15, "anythread_deprecated", "AnyThread deprecated"},
    // Leaf 0Dh sub-leaf 0 EAX and sub-leaf 1 ECX: the state components XCR0 and IA32_XSS may enable.
    {ANY, 0xD, 0, EAX, 0, "xcr0_x87", "x87 state"},
    {ANY, 0xD, 0, EAX, 1, "xcr0_sse", "SSE state"},
    {ANY, 0xD, 0, EAX, 2, "xcr0_avx", "AVX state (YMM upper halves)"},
    {ANY, 0xD, 0, EAX, 3, "xcr0_bndregs", "MPX BNDREGS state"},
    {ANY, 0xD, 0, EAX, 4, "xcr0_bndcsr", "MPX BNDCSR state"},
    {ANY, 0xD, 0, EAX, 5, "xcr0_opmask", "AVX-512 opmask state"},
    {ANY, 0xD, 0, EAX, 6, "xcr0_zmm_hi256", "AVX-512 ZMM_Hi256 state"},
    {ANY, 0xD, 0, EAX, 7, "xcr0_hi16_zmm", "AVX-512 Hi16_ZMM state"},
    {ANY, 0xD, 0, EAX, 9, "xcr0_pkru", "PKRU state"},
    {ANY, 0xD, 0, EAX, 17, "xcr0_xtilecfg", "AMX XTILECFG state"},
    {ANY, 0xD, 0, EAX, 18, "xcr0_xtiledata", "AMX XTILEDATA state"},
    {ANY, 0xD, 0, EAX, 19, "xcr0_apx", "APX extended GPR state"},
    {ANY, 0xD, 1, EAX, 0, "xsaveopt", "XSAVEOPT"},
    {ANY, 0xD, 1, EAX, 1, "xsavec", "XSAVEC"},
    {ANY, 0xD, 1, EAX, 2, "xgetbv1", "XGETBV with ECX = 1"},
    {ANY, 0xD, 1, EAX, 3, "xsaves", "XSAVES, XRSTORS and IA32_XSS"},
    {ANY, 0xD, 1, EAX, 4, "xfd", "extended feature disable"},
    {ANY, 0xD, 1, ECX, 8, "xss_pt", "PT state"},
    {ANY, 0xD, 1, ECX, 10, "xss_pasid", "PASID state"},
    {ANY, 0xD, 1, ECX, 11, "xss_cet_u", "CET user state"},
    {ANY, 0xD, 1, ECX, 12, "xss_cet_s", "CET supervisor state"},
    {ANY, 0xD, 1, ECX, 13, "xss_hdc", "HDC state"},
    {ANY, 0xD, 1, ECX, 14, "xss_uintr", "UINTR state"},
    {ANY, 0xD, 1, ECX, 15, "xss_lbr", "LBR state"},
    {ANY, 0xD, 1, ECX, 16, "xss_hwp", "HWP state"},
    // Each state component's sub-leaf, ECX.
    {ANY, 0xD, EVERY, ECX, 0, "", "supervisor state component (IA32_XSS)"},
    {ANY, 0xD, EVERY, ECX, 1, "", "64-byte aligned in the compacted format"},
    {ANY, 0xD, EVERY, ECX, 2, "", "extended feature disable supported"},
    // Leaf 0Fh: SDM "Intel RDT monitoring enumeration".
    {ANY, 0xF, 0, EDX, 1, "cqm_llc", "L3 cache RDT monitoring"},
    {ANY, 0xF, 1, EAX, 8, "cqm_overflow_bit", "counter overflow bit in IA32_QM_CTR"},
    {ANY, 0xF, 1, EDX, 0, "cqm_occup_llc", "L3 occupancy monitoring"},
    {ANY, 0xF, 1, EDX, 1, "cqm_mbm_total", "L3 total bandwidth monitoring"},
    {ANY, 0xF, 1, EDX, 2, "cqm_mbm_local", "L3 local bandwidth monitoring"},
    // Leaf 10h: SDM "Intel RDT allocation enumeration".
    {ANY, 0x10, 0, EBX, 1, "cat_l3", "L3 cache allocation"},
    {ANY, 0x10, 0, EBX, 2, "cat_l2", "L2 cache allocation"},
    {ANY, 0x10, 0, EBX, 3, "mba", "memory bandwidth allocation"},
    {ANY, 0x10, 1, ECX, 1, "cat_l3_noncontig", "L3 non-contiguous capacity bitmask"},
    {ANY, 0x10, 1, ECX, 2, "cdp_l3", "L3 code and data prioritization"},
    {ANY, 0x10, 2, ECX, 1, "cat_l2_noncontig", "L2 non-contiguous capacity bitmask"},
    {ANY, 0x10, 2, ECX, 2, "cdp_l2", "L2 code and data prioritization"},
    {ANY, 0x10, 3, ECX, 2, "mba_linear", "memory bandwidth delay values linear"},
    // Leaf 12h: SDM "Intel SGX capability enumeration"; sub-leaf 1 holds the SECS attributes the
    // enclave may set, no features of the processor.
    {ANY, 0x12, 0, EAX, 0, "sgx1", "SGX1 leaf functions"},
    {ANY, 0x12, 0, EAX, 1, "sgx2", "SGX2 leaf functions"},
    {ANY, 0x12, 0, EAX, 5, "sgx_enclv", "ENCLV leaves EINCVIRTCHILD, EDECVIRTCHILD, ESETCONTEXT"},
    {ANY, 0x12, 0, EAX, 6, "sgx_encls_c", "ENCLS leaves ETRACKC, ERDINFO, ELDBC, ELDUC"},
    {ANY, 0x12, 0, EAX, 7, "sgx_everifyreport2", "ENCLU leaf EVERIFYREPORT2"},
    {ANY, 0x12, 0, EAX, 10, "sgx_eupdatesvn", "ENCLS leaf EUPDATESVN"},
    {ANY, 0x12, 0, EAX, 11, "sgx_edeccssa", "ENCLU leaf EDECCSSA"},
    {ANY, 0x12, 0, EBX, 0, "sgx_exinfo", "MISCSELECT.EXINFO: #PF and #GP information"},
    {ANY, 0x12, 0, EBX, 1, "sgx_cpinfo", "MISCSELECT.CPINFO: #CP information"},
    {ANY, 0x12, 1, EAX, 1, "", "SECS.ATTRIBUTES.DEBUG"},
    {ANY, 0x12, 1, EAX, 2, "", "SECS.ATTRIBUTES.MODE64BIT"},
    {ANY, 0x12, 1, EAX, 4, "", "SECS.ATTRIBUTES.PROVISIONKEY"},
    {ANY, 0x12, 1, EAX, 5, "", "SECS.ATTRIBUTES.EINITTOKEN_KEY"},
    {ANY, 0x12, 1, EAX, 6, "", "SECS.ATTRIBUTES.CET"},
    {ANY, 0x12, 1, EAX, 7, "", "SECS.ATTRIBUTES.KSS"},
    {ANY, 0x12, 1, EAX, 10, "", "SECS.ATTRIBUTES.AEXNOTIFY"},
    {ANY, 0x12, 1, ECX, 0, "", "SECS.ATTRIBUTES.XFRM x87"},
    {ANY, 0x12, 1, ECX, 1, "", "SECS.ATTRIBUTES.XFRM SSE"},
    {ANY, 0x12, 1, ECX, 2, "", "SECS.ATTRIBUTES.XFRM AVX"},
    {ANY, 0x12, 1, ECX, 3, "", "SECS.ATTRIBUTES.XFRM BNDREGS"},
    {ANY, 0x12, 1, ECX, 4, "", "SECS.ATTRIBUTES.XFRM BNDCSR"},
    {ANY, 0x12, 1, ECX, 5, "", "SECS.ATTRIBUTES.XFRM opmask"},
    {ANY, 0x12, 1, ECX, 6, "", "SECS.ATTRIBUTES.XFRM ZMM_Hi256"},
    {ANY, 0x12, 1, ECX, 7, "", "SECS.ATTRIBUTES.XFRM Hi16_ZMM"},
    {ANY, 0x12, 1, ECX, 9, "", "SECS.ATTRIBUTES.XFRM PKRU"},
    {ANY, 0x12, 1, ECX, 17, "", "SECS.ATTRIBUTES.XFRM XTILECFG"},
    {ANY, 0x12, 1, ECX, 18, "", "SECS.ATTRIBUTES.XFRM XTILEDATA"},
    // Leaf 14h: SDM "Intel Processor Trace enumeration".
    {ANY, 0x14, 0, EBX, 0, "pt_cr3_filter", "CR3 filtering"},
    {ANY, 0x14, 0, EBX, 1, "pt_psb_cyc", "configurable PSB and cycle-accurate mode"},
    {ANY, 0x14, 0, EBX, 2, "pt_ip_filter", "IP filtering, TraceStop, PT preserved across warm reset"},
    {ANY, 0x14, 0, EBX, 3, "pt_mtc", "MTC timing packets, COFI-based packets suppressed"},
    {ANY, 0x14, 0, EBX, 4, "pt_ptwrite", "PTWRITE"},
    {ANY, 0x14, 0, EBX, 5, "pt_pwr_evt", "power event trace"},
    {ANY, 0x14, 0, EBX, 6, "pt_psb_pmi", "PSB and PMI preservation"},
    {ANY, 0x14, 0, EBX, 7, "pt_event_trace", "event trace packets"},
    {ANY, 0x14, 0, EBX, 8, "pt_tnt_disable", "TNT packet disable"},
    {ANY, 0x14, 0, ECX, 0, "pt_topa", "ToPA output"},
    {ANY, 0x14, 0, ECX, 1, "pt_topa_multi", "ToPA tables of many output entries"},
    {ANY, 0x14, 0, ECX, 2, "pt_single_range", "single-range output"},
    {ANY, 0x14, 0, ECX, 3, "pt_trace_transport", "output to trace transport subsystem"},
    {ANY, 0x14, 0, ECX, 31, "pt_lip", "IP payloads are linear addresses"},
    // Leaf 18h: each TLB's page sizes and associativity.
    {ANY, 0x18, EVERY, EBX, 0, "", "4K page entries"},
    {ANY, 0x18, EVERY, EBX, 1, "", "2M page entries"},
    {ANY, 0x18, EVERY, EBX, 2, "", "4M page entries"},
    {ANY, 0x18, EVERY, EBX, 3, "", "1G page entries"},
    {ANY, 0x18, EVERY, EDX, 8, "", "fully associative"},
    // Leaf 19h: SDM "Key Locker leaf".
    {ANY, 0x19, 0, EAX, 0, "kl_cpl0_only", "Key Locker CPL0-only restriction"},
    {ANY, 0x19, 0, EAX, 1, "kl_no_encrypt", "Key Locker no-encrypt restriction"},
    {ANY, 0x19, 0, EAX, 2, "kl_no_decrypt", "Key Locker no-decrypt restriction"},
    {ANY, 0x19, 0, EBX, 0, "aeskle", "AES Key Locker instructions enabled"},
    {ANY, 0x19, 0, EBX, 2, "kl_wide", "AES wide Key Locker instructions"},
    {ANY, 0x19, 0, EBX, 4, "kl_msrs", "Key Locker MSRs and IWKEY backups"},
    {ANY, 0x19, 0, ECX, 0, "kl_nobackup", "LOADIWKEY NoBackup parameter"},
    {ANY, 0x19, 0, ECX, 1, "kl_random", "IWKEY randomization"},
    // Leaf 1Ch: SDM "Last branch records information leaf".
    {ANY, 0x1C, 0, EAX, 0, "lbr_depth_8", "LBR depth 8"},
    {ANY, 0x1C, 0, EAX, 1, "lbr_depth_16", "LBR depth 16"},
    {ANY, 0x1C, 0, EAX, 2, "lbr_depth_24", "LBR depth 24"},
    {ANY, 0x1C, 0, EAX, 3, "lbr_depth_32", "LBR depth 32"},
    {ANY, 0x1C, 0, EAX, 4, "lbr_depth_40", "LBR depth 40"},
    {ANY, 0x1C, 0, EAX, 5, "lbr_depth_48", "LBR depth 48"},
    {ANY, 0x1C, 0, EAX, 6, "lbr_depth_56", "LBR depth 56"},
    {ANY, 0x1C, 0, EAX, 7, "lbr_depth_64", "LBR depth 64"},
    {ANY, 0x1C, 0, EAX, 30, "lbr_deep_cstate_reset", "LBRs may be cleared in deep C-states"},
    {ANY, 0x1C, 0, EAX, 31, "lbr_lip", "LBR IP values are linear addresses"},
    {ANY, 0x1C, 0, EBX, 0, "lbr_cpl_filter", "LBR CPL filtering"},
    {ANY, 0x1C, 0, EBX, 1, "lbr_branch_filter", "LBR branch filtering"},
    {ANY, 0x1C, 0, EBX, 2, "lbr_call_stack", "LBR call-stack mode"},
    {ANY, 0x1C, 0, ECX, 0, "lbr_mispredict", "LBR mispredict bit"},
    {ANY, 0x1C, 0, ECX, 1, "lbr_timed", "timed LBRs"},
    {ANY, 0x1C, 0, ECX, 2, "lbr_branch_type", "LBR branch type field"},
    // Leaf 20h: SDM "Processor history reset leaf".
    {ANY, 0x20, 0, EBX, 0, "hreset_ehfi", "HRESET resets the HFI history"},
    // Leaf 23h sub-leaf 3: SDM "Architectural performance monitoring extended leaf", events.
    {ANY, 0x23, 3, EAX, 0, "archevt_core_cycles", "core cycles event"},
    {ANY, 0x23, 3, EAX, 1, "archevt_instructions", "instructions retired event"},
    {ANY, 0x23, 3, EAX, 2, "archevt_ref_cycles", "reference cycles event"},
    {ANY, 0x23, 3, EAX, 3, "archevt_llc_refs", "last level cache references event"},
    {ANY, 0x23, 3, EAX, 4, "archevt_llc_misses", "last level cache misses event"},
    {ANY, 0x23, 3, EAX, 5, "archevt_branches", "branch instructions retired event"},
    {ANY, 0x23, 3, EAX, 6, "archevt_branch_misses", "branch mispredicts retired event"},
    {ANY, 0x23, 3, EAX, 7, "archevt_td_slots", "top-down slots event"},
    {ANY, 0x23, 3, EAX, 8, "archevt_td_backend", "top-down backend bound event"},
    {ANY, 0x23, 3, EAX, 9, "archevt_td_bad_spec", "top-down bad speculation event"},
    {ANY, 0x23, 3, EAX, 10, "archevt_td_frontend", "top-down frontend bound event"},
    {ANY, 0x23, 3, EAX, 11, "archevt_td_retiring", "top-down retiring event"},
    {ANY, 0x23, 3, EAX, 12, "archevt_lbr_inserts", "LBR inserts event"},
    // Leaf 24h: SDM "AVX10 converged vector ISA leaf", the vector lengths.
    {ANY, 0x24, 0, EBX, 16, "avx10_128", "AVX10 128-bit vectors"},
    {ANY, 0x24, 0, EBX, 17, "avx10_256", "AVX10 256-bit vectors"},
    {ANY, 0x24, 0, EBX, 18, "avx10_512", "AVX10 512-bit vectors"},
    // Hyper-V, TLFS "Feature and interface discovery": 40000003h partition privileges and features.
    {HV, 0x40000003u, 0, EAX, 0, "accessvpruntimereg", "VP run time MSR"},
    {HV, 0x40000003u, 0, EAX, 1, "accesspartitionreferencecounter", "partition reference counter"},
    {HV, 0x40000003u, 0, EAX, 2, "accesssynicregs", "synthetic interrupt controller MSRs"},
    {HV, 0x40000003u, 0, EAX, 3, "accesssynthetictimerregs", "synthetic timer MSRs"},
    {HV, 0x40000003u, 0, EAX, 4, "accessintrctrlregs", "APIC access MSRs"},
    {HV, 0x40000003u, 0, EAX, 5, "accesshypercallmsrs", "hypercall MSRs"},
    {HV, 0x40000003u, 0, EAX, 6, "accessvpindex", "virtual processor index MSR"},
    {HV, 0x40000003u, 0, EAX, 7, "accessresetreg", "virtual system reset MSR"},
    {HV, 0x40000003u, 0, EAX, 8, "accessstatsreg", "statistics pages MSRs"},
    {HV, 0x40000003u, 0, EAX, 9, "accesspartitionreferencetsc", "reference TSC page"},
    {HV, 0x40000003u, 0, EAX, 10, "accessguestidlereg", "guest idle MSR"},
    {HV, 0x40000003u, 0, EAX, 11, "accessfrequencyregs", "TSC and APIC frequency MSRs"},
    {HV, 0x40000003u, 0, EAX, 12, "accessdebugregs", "guest debugging MSRs"},
    {HV, 0x40000003u, 0, EAX, 13, "accessreenlightenmentcontrols", "reenlightenment controls"},
    {HV, 0x40000003u, 0, EAX, 14, "accessrootschedulerreg", "root scheduler MSR"},
    {HV, 0x40000003u, 0, EAX, 15, "accesstscinvariantcontrols", "TSC invariant controls"},
    {HV, 0x40000003u, 0, EBX, 0, "createpartitions", "CreatePartitions"},
    {HV, 0x40000003u, 0, EBX, 1, "accesspartitionid", "AccessPartitionId"},
    {HV, 0x40000003u, 0, EBX, 2, "accessmemorypool", "AccessMemoryPool"},
    {HV, 0x40000003u, 0, EBX, 3, "adjustmessagebuffers", "AdjustMessageBuffers"},
    {HV, 0x40000003u, 0, EBX, 4, "postmessages", "PostMessages"},
    {HV, 0x40000003u, 0, EBX, 5, "signalevents", "SignalEvents"},
    {HV, 0x40000003u, 0, EBX, 6, "createport", "CreatePort"},
    {HV, 0x40000003u, 0, EBX, 7, "connectport", "ConnectPort"},
    {HV, 0x40000003u, 0, EBX, 8, "accessstats", "AccessStats"},
    {HV, 0x40000003u, 0, EBX, 11, "debugging", "Debugging"},
    {HV, 0x40000003u, 0, EBX, 12, "cpumanagement", "CpuManagement"},
    {HV, 0x40000003u, 0, EBX, 13, "configureprofiler", "ConfigureProfiler"},
    {HV, 0x40000003u, 0, EBX, 14, "enableexpandedstackwalking", "EnableExpandedStackwalking"},
    {HV, 0x40000003u, 0, EBX, 16, "accessvsm", "AccessVsm"},
    {HV, 0x40000003u, 0, EBX, 17, "accessvpregisters", "AccessVpRegisters"},
    {HV, 0x40000003u, 0, EBX, 20, "enableextendedhypercalls", "EnableExtendedHypercalls"},
    {HV, 0x40000003u, 0, EBX, 21, "startvirtualprocessor", "StartVirtualProcessor"},
    {HV, 0x40000003u, 0, ECX, 4, "hpetneededforc3", "HPET needed for C3"},
    {HV, 0x40000003u, 0, ECX, 5, "invariantmperf", "invariant MPERF"},
    {HV, 0x40000003u, 0, EDX, 0, "mwaitavailable", "MWAIT available (deprecated)"},
    {HV, 0x40000003u, 0, EDX, 1, "guestdebuggingavailable", "guest debugging"},
    {HV, 0x40000003u, 0, EDX, 2, "performancemonitorsavailable", "performance monitor support"},
    {HV, 0x40000003u, 0, EDX, 3, "cpudynamicpartitioningavailable", "physical CPU dynamic partitioning events"},
    {HV, 0x40000003u, 0, EDX, 4, "xmmregistersforfasthypercallavailable", "hypercall input in XMM registers"},
    {HV, 0x40000003u, 0, EDX, 5, "guestidleavailable", "virtual guest idle state"},
    {HV, 0x40000003u, 0, EDX, 6, "hypervisorsleepstatesupportavailable", "hypervisor sleep state"},
    {HV, 0x40000003u, 0, EDX, 7, "numadistancequeryavailable", "NUMA distance query"},
    {HV, 0x40000003u, 0, EDX, 8, "frequencyregsavailable", "timer frequency MSRs"},
    {HV, 0x40000003u, 0, EDX, 9, "syntheticmachinecheckavailable", "synthetic machine check injection"},
    {HV, 0x40000003u, 0, EDX, 10, "guestcrashregsavailable", "guest crash MSRs"},
    {HV, 0x40000003u, 0, EDX, 11, "debugregsavailable", "debug MSRs"},
    {HV, 0x40000003u, 0, EDX, 12, "npiep1available", "NPIEP"},
    {HV, 0x40000003u, 0, EDX, 13, "disablehypervisoravailable", "disable hypervisor"},
    {HV, 0x40000003u, 0, EDX, 14, "extendedgvarangesforflushvirtualaddresslistavailable", "extended GVA ranges for flush virtual address list"},
    {HV, 0x40000003u, 0, EDX, 15, "fasthypercalloutputavailable", "hypercall output in XMM registers"},
    {HV, 0x40000003u, 0, EDX, 17, "sintpollingmodeavailable", "SINT polling mode"},
    {HV, 0x40000003u, 0, EDX, 18, "hypercallmsrlockavailable", "hypercall MSR lock"},
    {HV, 0x40000003u, 0, EDX, 19, "directsynthetictimers", "direct synthetic timers"},
    {HV, 0x40000003u, 0, EDX, 20, "registerpatavailable", "PAT register for VSM"},
    {HV, 0x40000003u, 0, EDX, 21, "registerbndcfgsavailable", "BNDCFGS register for VSM"},
    {HV, 0x40000003u, 0, EDX, 23, "synthetictimeunhaltedtimeravailable", "synthetic time-unhalted timer"},
    {HV, 0x40000003u, 0, EDX, 26, "intellbravailable", "Intel LBR"},
    // 40000004h: the hypervisor's recommendations.
    {HV, 0x40000004u, 0, EAX, 0, "usehypercallforaddressspaceswitch", "use hypercall for address space switches"},
    {HV, 0x40000004u, 0, EAX, 1, "usehypercallforlocalflush", "use hypercall for local TLB flushes"},
    {HV, 0x40000004u, 0, EAX, 2, "usehypercallforremoteflushandlocalflushentire", "use hypercall for remote TLB flushes"},
    {HV, 0x40000004u, 0, EAX, 3, "usemsrforapicaccess", "use MSRs for EOI, ICR and TPR"},
    {HV, 0x40000004u, 0, EAX, 4, "usemsrforreset", "use MSR for system reset"},
    {HV, 0x40000004u, 0, EAX, 5, "userelaxedtiming", "use relaxed timing"},
    {HV, 0x40000004u, 0, EAX, 6, "usedmaremapping", "use DMA remapping"},
    {HV, 0x40000004u, 0, EAX, 7, "useinterruptremapping", "use interrupt remapping"},
    {HV, 0x40000004u, 0, EAX, 8, "usex2apicmsrs", "use x2APIC MSRs"},
    {HV, 0x40000004u, 0, EAX, 9, "deprecateautoeoi", "AutoEOI deprecated"},
    {HV, 0x40000004u, 0, EAX, 10, "usesyntheticclusteripi", "use SyntheticClusterIpi hypercall"},
    {HV, 0x40000004u, 0, EAX, 11, "useexprocessormasks", "use ExProcessorMasks"},
    {HV, 0x40000004u, 0, EAX, 12, "nested", "running nested"},
    {HV, 0x40000004u, 0, EAX, 13, "useintformbecsystemcalls", "use INT for MBEC system calls"},
    {HV, 0x40000004u, 0, EAX, 14, "usevmcsenlightenments", "use enlightened VMCS"},
    {HV, 0x40000004u, 0, EAX, 15, "usesyncedtimeline", "use synced timeline"},
    {HV, 0x40000004u, 0, EAX, 17, "usedirectlocalflushentire", "use direct local flush entire"},
    {HV, 0x40000004u, 0, EAX, 18, "nononarchitecturalcoresharing", "no non-architectural core sharing"},
    // 40000006h: hardware features the hypervisor uses.
    {HV, 0x40000006u, 0, EAX, 0, "apicoverlayassistinuse", "APIC overlay assist"},
    {HV, 0x40000006u, 0, EAX, 1, "msrbitmapsinuse", "MSR bitmaps"},
    {HV, 0x40000006u, 0, EAX, 2, "architecturalperformancecountersinuse", "architectural performance counters"},
    {HV, 0x40000006u, 0, EAX, 3, "secondleveladdresstranslationinuse", "second-level address translation"},
    {HV, 0x40000006u, 0, EAX, 4, "dmaremappinginuse", "DMA remapping"},
    {HV, 0x40000006u, 0, EAX, 5, "interruptremappinginuse", "interrupt remapping"},
    {HV, 0x40000006u, 0, EAX, 6, "memorypatrolscrubberpresent", "memory patrol scrubber"},
    {HV, 0x40000006u, 0, EAX, 7, "dmaprotectioninuse", "DMA protection"},
    {HV, 0x40000006u, 0, EAX, 8, "hpetrequested", "HPET requested"},
    {HV, 0x40000006u, 0, EAX, 9, "synthetictimersvolatile", "synthetic timers volatile"},
    {HV, 0x40000006u, 0, EAX, 17, "unrestrictedguestinuse", "unrestricted guest"},
    {HV, 0x40000006u, 0, EAX, 18, "resourceallocationinuse", "resource allocation (RDT-A)"},
    {HV, 0x40000006u, 0, EAX, 19, "resourcemonitoringinuse", "resource monitoring (RDT-M)"},
    {HV, 0x40000006u, 0, EAX, 20, "guestvirtualpmuinuse", "guest virtual PMU"},
    {HV, 0x40000006u, 0, EAX, 22, "guestvirtualiptinuse", "guest virtual processor trace"},
    {HV, 0x40000006u, 0, EAX, 23, "apicemulationinuse", "APIC emulation"},
    {HV, 0x40000006u, 0, EAX, 24, "acpiwdatinuse", "ACPI WDAT table used by the hypervisor"},
    // 40000007h: root partition enlightenments; 40000008h: shared virtual memory.
    {HV, 0x40000007u, 0, EAX, 0, "startlogicalprocessor", "StartLogicalProcessor"},
    {HV, 0x40000007u, 0, EAX, 1, "createrootvirtualprocessor", "CreateRootVirtualProcessor"},
    {HV, 0x40000007u, 0, EAX, 2, "performancecountersync", "PerformanceCounterSync"},
    {HV, 0x40000007u, 0, EAX, 31, "reservedidentitybit", "ReservedIdentityBit"},
    {HV, 0x40000007u, 0, EBX, 0, "processorpowermanagement", "ProcessorPowerManagement"},
    {HV, 0x40000007u, 0, EBX, 1, "mwaitidlestates", "MwaitIdleStates"},
    {HV, 0x40000007u, 0, EBX, 2, "logicalprocessoridling", "LogicalProcessorIdling"},
    {HV, 0x40000008u, 0, EAX, 0, "svmsupported", "shared virtual memory"},
    // KVM: Documentation/virt/kvm/x86/cpuid.rst, KVM_CPUID_FEATURES.
    {KVM, 0x40000001u, 0, EAX, 0, "kvm_feature_clocksource", "kvmclock at MSRs 11h and 12h"},
    {KVM, 0x40000001u, 0, EAX, 1, "kvm_feature_nop_io_delay", "no delays needed on PIO"},
    {KVM, 0x40000001u, 0, EAX, 2, "kvm_feature_mmu_op", "MMU operations (deprecated)"},
    {KVM, 0x40000001u, 0, EAX, 3, "kvm_feature_clocksource2", "kvmclock at MSRs 4b564d00h and 4b564d01h"},
    {KVM, 0x40000001u, 0, EAX, 4, "kvm_feature_async_pf", "asynchronous page faults"},
    {KVM, 0x40000001u, 0, EAX, 5, "kvm_feature_steal_time", "steal time"},
    {KVM, 0x40000001u, 0, EAX, 6, "kvm_feature_pv_eoi", "paravirtual end of interrupt"},
    {KVM, 0x40000001u, 0, EAX, 7, "kvm_feature_pv_unhalt", "paravirtual spinlock kick"},
    {KVM, 0x40000001u, 0, EAX, 9, "kvm_feature_pv_tlb_flush", "paravirtual TLB flush"},
    {KVM, 0x40000001u, 0, EAX, 10, "kvm_feature_async_pf_vmexit", "asynchronous page faults at VM exit"},
    {KVM, 0x40000001u, 0, EAX, 11, "kvm_feature_pv_send_ipi", "paravirtual send IPIs"},
    {KVM, 0x40000001u, 0, EAX, 12, "kvm_feature_poll_control", "host-side halt polling control"},
    {KVM, 0x40000001u, 0, EAX, 13, "kvm_feature_pv_sched_yield", "paravirtual sched yield"},
    {KVM, 0x40000001u, 0, EAX, 14, "kvm_feature_async_pf_int", "asynchronous page faults as interrupts"},
    {KVM, 0x40000001u, 0, EAX, 15, "kvm_feature_msi_ext_dest_id", "extended MSI destination IDs"},
    {KVM, 0x40000001u, 0, EAX, 16, "kvm_feature_hc_map_gpa_range", "MAP_GPA_RANGE hypercall"},
    {KVM, 0x40000001u, 0, EAX, 17, "kvm_feature_migration_control", "migration control MSR"},
    {KVM, 0x40000001u, 0, EAX, 24, "kvm_feature_clocksource_stable_bit", "kvmclock stable"},
    {KVM, 0x40000001u, 0, EDX, 0, "kvm_hints_realtime", "vCPUs are never preempted"},
    // 80000001h EDX: SDM and APM Fn8000_0001_EDX. AMD repeats leaf 1 EDX bits here; they are named
    // under leaf 1 alone.
    {NOTINTEL, 0x80000001u, 0, EDX, 0, "", "x87 FPU on chip (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 1, "", "virtual-8086 mode enhancements (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 2, "", "debugging extensions (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 3, "", "page size extension (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 4, "", "time stamp counter (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 5, "", "RDMSR and WRMSR (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 6, "", "physical address extension (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 7, "", "machine check exception (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 8, "", "CMPXCHG8B (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 9, "", "APIC on chip (as leaf 1)"},
    {ANY, 0x80000001u, 0, EDX, 11, "syscall", "SYSCALL and SYSRET"},
    {NOTINTEL, 0x80000001u, 0, EDX, 12, "", "memory type range registers (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 13, "", "page global bit (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 14, "", "machine check architecture (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 15, "", "conditional move instructions (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 16, "", "page attribute table (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 17, "", "36-bit page size extension (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 19, "mp", "multiprocessor capable"},
    {ANY, 0x80000001u, 0, EDX, 20, "nx", "no-execute page protection"},
    {NOTINTEL, 0x80000001u, 0, EDX, 22, "mmxext", "AMD extensions to MMX"},
    {NOTINTEL, 0x80000001u, 0, EDX, 23, "", "MMX (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 24, "", "FXSAVE and FXRSTOR (as leaf 1)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 25, "fxsr_opt", "FXSAVE and FXRSTOR optimizations"},
    {ANY, 0x80000001u, 0, EDX, 26, "pdpe1gb", "1 GB pages"},
    {ANY, 0x80000001u, 0, EDX, 27, "rdtscp", "RDTSCP"},
    {ANY, 0x80000001u, 0, EDX, 29, "lm", "long mode (Intel 64, AMD64)"},
    {NOTINTEL, 0x80000001u, 0, EDX, 30, "3dnowext", "AMD extensions to 3DNow!"},
    {NOTINTEL, 0x80000001u, 0, EDX, 31, "3dnow", "3DNow!"},
    // 80000001h ECX: Intel defines bits 0, 5 and 8; the rest are AMD's.
    {ANY, 0x80000001u, 0, ECX, 0, "lahf_lm", "LAHF and SAHF in 64-bit mode"},
    {NOTINTEL, 0x80000001u, 0, ECX, 1, "cmp_legacy", "core multi-processing legacy mode"},
    {NOTINTEL, 0x80000001u, 0, ECX, 2, "svm", "secure virtual machine"},
    {NOTINTEL, 0x80000001u, 0, ECX, 3, "extapic", "extended APIC space"},
    {NOTINTEL, 0x80000001u, 0, ECX, 4, "cr8_legacy", "CR8 in 32-bit mode"},
    {ANY, 0x80000001u, 0, ECX, 5, "abm", "LZCNT (advanced bit manipulation)"},
    {NOTINTEL, 0x80000001u, 0, ECX, 6, "sse4a", "SSE4A"},
    {NOTINTEL, 0x80000001u, 0, ECX, 7, "misalignsse", "misaligned SSE mode"},
    {ANY, 0x80000001u, 0, ECX, 8, "3dnowprefetch", "PREFETCH and PREFETCHW"},
    {NOTINTEL, 0x80000001u, 0, ECX, 9, "osvw", "OS visible workaround"},
    {NOTINTEL, 0x80000001u, 0, ECX, 10, "ibs", "instruction based sampling"},
    {NOTINTEL, 0x80000001u, 0, ECX, 11, "xop", "extended operation support"},
    {NOTINTEL, 0x80000001u, 0, ECX, 12, "skinit", "SKINIT and STGI"},
    {NOTINTEL, 0x80000001u, 0, ECX, 13, "wdt", "watchdog timer"},
    {NOTINTEL, 0x80000001u, 0, ECX, 15, "lwp", "lightweight profiling"},
    {NOTINTEL, 0x80000001u, 0, ECX, 16, "fma4", "4-operand FMA"},
    {NOTINTEL, 0x80000001u, 0, ECX, 17, "tce", "translation cache extension"},
    {NOTINTEL, 0x80000001u, 0, ECX, 19, "nodeid_msr", "NodeId MSR"},
    {NOTINTEL, 0x80000001u, 0, ECX, 21, "tbm", "trailing bit manipulation"},
    {NOTINTEL, 0x80000001u, 0, ECX, 22, "topoext", "topology extensions"},
    {NOTINTEL, 0x80000001u, 0, ECX, 23, "perfctr_core", "core performance counter extensions"},
    {NOTINTEL, 0x80000001u, 0, ECX, 24, "perfctr_nb", "northbridge performance counter extensions"},
    {NOTINTEL, 0x80000001u, 0, ECX, 25, "streamperfmon", "streaming performance monitor architecture"},
    {NOTINTEL, 0x80000001u, 0, ECX, 26, "bpext", "data breakpoint extension"},
    {NOTINTEL, 0x80000001u, 0, ECX, 27, "ptsc", "performance time-stamp counter"},
    {NOTINTEL, 0x80000001u, 0, ECX, 28, "perfctr_llc", "last level cache performance counter extensions"},
    {NOTINTEL, 0x80000001u, 0, ECX, 29, "mwaitx", "MONITORX and MWAITX"},
    {NOTINTEL, 0x80000001u, 0, ECX, 30, "addrmaskext", "address mask extension for instruction breakpoints"},
    // 80000007h: APM "Advanced power management", RAS; Intel defines EDX bit 8 only.
    {NOTINTEL, 0x80000007u, 0, EBX, 0, "overflow_recov", "MCA overflow recovery"},
    {NOTINTEL, 0x80000007u, 0, EBX, 1, "succor", "software uncorrectable error containment and recovery"},
    {NOTINTEL, 0x80000007u, 0, EBX, 2, "hwa", "hardware assert"},
    {NOTINTEL, 0x80000007u, 0, EBX, 3, "smca", "scalable MCA"},
    {NOTINTEL, 0x80000007u, 0, EDX, 0, "ts", "temperature sensor"},
    {NOTINTEL, 0x80000007u, 0, EDX, 1, "fid", "frequency ID control"},
    {NOTINTEL, 0x80000007u, 0, EDX, 2, "vid", "voltage ID control"},
    {NOTINTEL, 0x80000007u, 0, EDX, 3, "ttp", "thermal trip"},
    {NOTINTEL, 0x80000007u, 0, EDX, 4, "htc", "hardware thermal control"},
    {NOTINTEL, 0x80000007u, 0, EDX, 5, "stc", "software thermal control"},
    {NOTINTEL, 0x80000007u, 0, EDX, 6, "100mhzsteps", "100 MHz multiplier control"},
    {NOTINTEL, 0x80000007u, 0, EDX, 7, "hw_pstate", "hardware P-state control"},
    {ANY, 0x80000007u, 0, EDX, 8, "constant_tsc", "invariant TSC"},
    {NOTINTEL, 0x80000007u, 0, EDX, 9, "cpb", "core performance boost"},
    {NOTINTEL, 0x80000007u, 0, EDX, 10, "eff_freq_ro", "read-only effective frequency interface"},
    {NOTINTEL, 0x80000007u, 0, EDX, 11, "proc_feedback", "processor feedback interface"},
    {NOTINTEL, 0x80000007u, 0, EDX, 12, "acc_power", "processor power reporting"},
    {NOTINTEL, 0x80000007u, 0, EDX, 13, "connstby", "connected standby"},
    {NOTINTEL, 0x80000007u, 0, EDX, 14, "rapl", "running average power limit"},
    {NOTINTEL, 0x80000007u, 0, EDX, 15, "fast_cppc", "fast CPPC"},
    // 80000008h EBX: APM "Extended feature identifiers"; Intel defines bit 9.
    {NOTINTEL, 0x80000008u, 0, EBX, 0, "clzero", "CLZERO"},
    {NOTINTEL, 0x80000008u, 0, EBX, 1, "irperf", "instructions retired count MSR"},
    {NOTINTEL, 0x80000008u, 0, EBX, 2, "xsaveerptr", "FXSAVE/XSAVE always save error pointers"},
    {NOTINTEL, 0x80000008u, 0, EBX, 3, "invlpgb", "INVLPGB and TLBSYNC"},
    {NOTINTEL, 0x80000008u, 0, EBX, 4, "rdpru", "RDPRU"},
    {NOTINTEL, 0x80000008u, 0, EBX, 6, "amd_mba", "memory bandwidth enforcement"},
    {NOTINTEL, 0x80000008u, 0, EBX, 8, "mcommit", "MCOMMIT"},
    {ANY, 0x80000008u, 0, EBX, 9, "wbnoinvd", "WBNOINVD"},
    {NOTINTEL, 0x80000008u, 0, EBX, 12, "amd_ibpb", "indirect branch prediction barrier"},
    {NOTINTEL, 0x80000008u, 0, EBX, 13, "int_wbinvd", "WBINVD and WBNOINVD interruptible"},
    {NOTINTEL, 0x80000008u, 0, EBX, 14, "amd_ibrs", "indirect branch restricted speculation"},
    {NOTINTEL, 0x80000008u, 0, EBX, 15, "amd_stibp", "single thread indirect branch predictors"},
    {NOTINTEL, 0x80000008u, 0, EBX, 16, "ibrs_always_on", "IBRS always on preferred"},
    {NOTINTEL, 0x80000008u, 0, EBX, 17, "stibp_always_on", "STIBP always on preferred"},
    {NOTINTEL, 0x80000008u, 0, EBX, 18, "ibrs_preferred", "IBRS preferred over software mitigation"},
    {NOTINTEL, 0x80000008u, 0, EBX, 19, "ibrs_same_mode", "IBRS protects same-mode predictions"},
    {NOTINTEL, 0x80000008u, 0, EBX, 20, "no_efer_lmsle", "EFER.LMSLE unsupported"},
    {NOTINTEL, 0x80000008u, 0, EBX, 21, "invlpgb_nested", "INVLPGB for nested pages"},
    {NOTINTEL, 0x80000008u, 0, EBX, 23, "amd_ppin", "protected processor inventory number"},
    {NOTINTEL, 0x80000008u, 0, EBX, 24, "amd_ssbd", "speculative store bypass disable"},
    {NOTINTEL, 0x80000008u, 0, EBX, 25, "virt_ssbd", "VIRT_SPEC_CTRL speculative store bypass disable"},
    {NOTINTEL, 0x80000008u, 0, EBX, 26, "amd_ssb_no", "speculative store bypass disable not required"},
    {NOTINTEL, 0x80000008u, 0, EBX, 27, "cppc", "collaborative processor performance control"},
    {NOTINTEL, 0x80000008u, 0, EBX, 28, "amd_psfd", "predictive store forwarding disable"},
    {NOTINTEL, 0x80000008u, 0, EBX, 29, "btc_no", "not affected by branch type confusion"},
    {NOTINTEL, 0x80000008u, 0, EBX, 30, "amd_ibpb_ret", "IBPB clears the return address predictor"},
    {NOTINTEL, 0x80000008u, 0, EBX, 31, "brs", "branch sampling"},
    // 8000000Ah EDX: APM "SVM revision and feature identification".
    {NOTINTEL, 0x8000000Au, 0, EDX, 0, "npt", "nested paging"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 1, "lbrv", "LBR virtualization"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 2, "svm_lock", "SVM lock"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 3, "nrip_save", "next RIP save"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 4, "tsc_scale", "TSC rate control MSR"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 5, "vmcb_clean", "VMCB clean bits"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 6, "flushbyasid", "flush by ASID"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 7, "decodeassists", "decode assists"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 8, "pmcvirt", "PMC virtualization"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 10, "pausefilter", "pause intercept filter"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 12, "pfthreshold", "pause filter threshold"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 13, "avic", "AMD virtual interrupt controller"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 15, "v_vmsave_vmload", "virtual VMSAVE and VMLOAD"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 16, "vgif", "virtual global interrupt flag"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 17, "gmet", "guest mode execute trap"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 18, "x2avic", "virtual x2APIC"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 19, "sss_check", "supervisor shadow stack check"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 20, "v_spec_ctrl", "virtual SPEC_CTRL"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 21, "rogpt", "read-only guest page table"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 23, "host_mce_override", "host MCE override"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 24, "tlbictl", "INVLPGB/TLBSYNC hypervisor enable"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 25, "vnmi", "virtual NMI"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 26, "ibs_virt", "IBS virtualization"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 27, "extlvtavicaccesschg", "extended LVT AVIC access changes"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 28, "nestedvirtvmcbaddrchk", "guest VMCB address check"},
    {NOTINTEL, 0x8000000Au, 0, EDX, 29, "buslockthreshold", "bus lock threshold"},
    // 8000001Ah: APM "Performance optimization identifiers".
    {NOTINTEL, 0x8000001Au, 0, EAX, 0, "fp128", "128-bit SSE executed full width"},
    {NOTINTEL, 0x8000001Au, 0, EAX, 1, "movu", "MOVU better than MOVL/MOVH"},
    {NOTINTEL, 0x8000001Au, 0, EAX, 2, "fp256", "256-bit AVX executed full width"},
    // 8000001Bh: APM "Instruction based sampling identifiers".
    {NOTINTEL, 0x8000001Bu, 0, EAX, 0, "ibsffv", "IBS feature flags valid"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 1, "ibs_fetchsam", "IBS fetch sampling"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 2, "ibs_opsam", "IBS execution sampling"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 3, "ibs_rdwropcnt", "IBS read/write of op counter"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 4, "ibs_opcnt", "IBS op counting mode"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 5, "ibs_brntrgt", "IBS branch target address reporting"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 6, "ibs_opcntext", "IBS op counters extended by 7 bits"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 7, "ibs_ripinvalidchk", "IBS invalid RIP indication"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 8, "ibs_opbrnfuse", "IBS fused branch micro-op indication"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 9, "ibs_fetchctlextd", "IBS fetch control extended MSR"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 10, "ibs_opdata4", "IBS op data 4 MSR"},
    {NOTINTEL, 0x8000001Bu, 0, EAX, 11, "ibs_l3missfilter", "IBS L3 miss filtering"},
    // 8000001Ch: APM "Lightweight profiling capabilities"; EAX says what the OS enabled, EDX what the
    // processor supports.
    {NOTINTEL, 0x8000001Cu, 0, EAX, 0, "", "LWP available"},
    {NOTINTEL, 0x8000001Cu, 0, EAX, 1, "", "LWPVAL available"},
    {NOTINTEL, 0x8000001Cu, 0, EAX, 2, "", "instructions retired event available"},
    {NOTINTEL, 0x8000001Cu, 0, EAX, 3, "", "branch retired event available"},
    {NOTINTEL, 0x8000001Cu, 0, EAX, 4, "", "DC miss event available"},
    {NOTINTEL, 0x8000001Cu, 0, EAX, 5, "", "core clocks not halted event available"},
    {NOTINTEL, 0x8000001Cu, 0, EAX, 6, "", "core reference clocks not halted event available"},
    {NOTINTEL, 0x8000001Cu, 0, EAX, 29, "", "continuous sampling available"},
    {NOTINTEL, 0x8000001Cu, 0, EAX, 30, "", "performance TSC in event records available"},
    {NOTINTEL, 0x8000001Cu, 0, EAX, 31, "", "interrupt on threshold overflow available"},
    {NOTINTEL, 0x8000001Cu, 0, ECX, 5, "lwp_dataaddress", "LWP data cache miss address valid"},
    {NOTINTEL, 0x8000001Cu, 0, ECX, 28, "lwp_branchprediction", "LWP branch prediction filtering"},
    {NOTINTEL, 0x8000001Cu, 0, ECX, 29, "lwp_ipfiltering", "LWP IP filtering"},
    {NOTINTEL, 0x8000001Cu, 0, ECX, 30, "lwp_cachelevels", "LWP cache level filtering"},
    {NOTINTEL, 0x8000001Cu, 0, ECX, 31, "lwp_cachelatency", "LWP cache latency filtering"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 0, "lwp_supported", "LWP supported"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 1, "lwp_val", "LWPVAL supported"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 2, "lwp_ire", "instructions retired event supported"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 3, "lwp_bre", "branch retired event supported"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 4, "lwp_dme", "DC miss event supported"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 5, "lwp_cnh", "core clocks not halted event supported"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 6, "lwp_rnh", "core reference clocks not halted event supported"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 29, "lwp_cont", "continuous sampling supported"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 30, "lwp_ptsc", "performance TSC in event records supported"},
    {NOTINTEL, 0x8000001Cu, 0, EDX, 31, "lwp_int", "interrupt on threshold overflow supported"},
    // 8000001Fh EAX: APM "Encrypted memory capabilities".
    {NOTINTEL, 0x8000001Fu, 0, EAX, 0, "sme", "secure memory encryption"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 1, "sev", "secure encrypted virtualization"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 2, "vm_page_flush", "page flush MSR"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 3, "sev_es", "SEV encrypted state"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 4, "sev_snp", "SEV secure nested paging"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 5, "vmpl", "VM permission levels"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 6, "rmpquery", "RMPQUERY"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 7, "vmplsss", "VMPL supervisor shadow stack"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 8, "secure_tsc", "secure TSC"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 9, "v_tsc_aux", "TSC_AUX virtualization"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 10, "sme_coherent", "hardware cache coherency across encryption domains"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 11, "req64bithypervisor", "SEV guests only under a 64-bit hypervisor"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 12, "restrictedinjection", "restricted injection"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 13, "alternateinjection", "alternate injection"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 14, "debug_swap", "full debug state swap for SEV-ES guests"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 15, "preventhostibs", "host IBS disallowed for SEV-ES guests"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 16, "vte", "virtual transparent encryption"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 17, "vmgexitparameter", "VMGEXIT parameter"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 18, "virtualtommsr", "virtual TOM MSR"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 19, "ibsvirtguestctl", "IBS virtualization for SEV-ES guests"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 24, "vmsaregprot", "VMSA register protection"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 25, "smtprotection", "SMT protection"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 28, "svsm_comm_page_msr", "SVSM communication page MSR"},
    {NOTINTEL, 0x8000001Fu, 0, EAX, 29, "nestedvirtsnpmsr", "VIRT_RMPUPDATE and VIRT_PSMASH MSRs"},
    // 80000020h: APM "Platform QoS enforcement".
    {NOTINTEL, 0x80000020u, 0, EBX, 1, "l3mbe", "L3 memory bandwidth enforcement"},
    {NOTINTEL, 0x80000020u, 0, EBX, 2, "l3smbe", "L3 slow memory bandwidth enforcement"},
    {NOTINTEL, 0x80000020u, 0, EBX, 3, "bmec", "bandwidth monitoring event configuration"},
    {NOTINTEL, 0x80000020u, 0, EBX, 4, "l3rr", "L3 range reservation"},
    {NOTINTEL, 0x80000020u, 0, EBX, 5, "abmc", "assignable bandwidth monitoring counters"},
    {NOTINTEL, 0x80000020u, 0, EBX, 6, "sdciae", "smart data cache injection allocation enforcement"},
    {NOTINTEL, 0x80000020u, 3, ECX, 0, "", "event: reads to local NUMA domain"},
    {NOTINTEL, 0x80000020u, 3, ECX, 1, "", "event: reads to non-local NUMA domain"},
    {NOTINTEL, 0x80000020u, 3, ECX, 2, "", "event: non-temporal writes to local NUMA domain"},
    {NOTINTEL, 0x80000020u, 3, ECX, 3, "", "event: non-temporal writes to non-local NUMA domain"},
    {NOTINTEL, 0x80000020u, 3, ECX, 4, "", "event: reads to slow memory in local NUMA domain"},
    {NOTINTEL, 0x80000020u, 3, ECX, 5, "", "event: reads to slow memory in non-local NUMA domain"},
    {NOTINTEL, 0x80000020u, 3, ECX, 6, "", "event: dirty victims to all memory"},
    // 80000021h EAX: APM "Extended feature identification 2".
    {NOTINTEL, 0x80000021u, 0, EAX, 0, "no_nested_data_bp", "no nested data breakpoints"},
    {NOTINTEL, 0x80000021u, 0, EAX, 1, "wrmsr_xx_base_ns", "WRMSR to FS, GS, KERNEL_GS base not serializing"},
    {NOTINTEL, 0x80000021u, 0, EAX, 2, "lfence_rdtsc", "LFENCE always serializing"},
    {NOTINTEL, 0x80000021u, 0, EAX, 3, "smmpgcfglock", "SMM paging configuration lock"},
    {NOTINTEL, 0x80000021u, 0, EAX, 6, "null_sel_clr_base", "null selector clears base"},
    {NOTINTEL, 0x80000021u, 0, EAX, 7, "upperaddressignore", "upper address ignore"},
    {NOTINTEL, 0x80000021u, 0, EAX, 8, "autoibrs", "automatic IBRS"},
    {NOTINTEL, 0x80000021u, 0, EAX, 9, "no_smm_ctl_msr", "SMM_CTL MSR not present"},
    {NOTINTEL, 0x80000021u, 0, EAX, 13, "prefetchctlmsr", "prefetch control MSR"},
    {NOTINTEL, 0x80000021u, 0, EAX, 17, "cpuiduserdis", "CPUID disable for non-privileged software"},
    {NOTINTEL, 0x80000021u, 0, EAX, 18, "epsf", "enhanced predictive store forwarding"},
    {NOTINTEL, 0x80000021u, 0, EAX, 27, "sbpb", "selective branch predictor barrier"},
    {NOTINTEL, 0x80000021u, 0, EAX, 28, "ibpb_brtype", "IBPB flushes all branch type predictions"},
    {NOTINTEL, 0x80000021u, 0, EAX, 29, "srso_no", "not vulnerable to SRSO"},
    {NOTINTEL, 0x80000021u, 0, EAX, 30, "srso_user_kernel_no", "not vulnerable to SRSO across user and kernel"},
    {NOTINTEL, 0x80000021u, 0, EAX, 31, "srso_msr_fix", "SRSO mitigation by BP_SPEC_REDUCE"},
    // 80000022h EAX: APM "Extended performance monitoring and debug"; 80000023h EAX: multi-key
    // encrypted memory.
    {NOTINTEL, 0x80000022u, 0, EAX, 0, "perfmon_v2", "performance monitoring version 2"},
    {NOTINTEL, 0x80000022u, 0, EAX, 1, "amd_lbr_v2", "last branch record stack version 2"},
    {NOTINTEL, 0x80000022u, 0, EAX, 2, "amd_lbr_pmc_freeze", "freezing LBR and PMC on overflow"},
    {NOTINTEL, 0x80000023u, 0, EAX, 0, "memhmk", "secure host multi-key memory encryption"},
    // 80000026h: each topology level's attributes.
    {NOTINTEL, 0x80000026u, EVERY, EAX, 29, "", "power efficiency ranking available"},
    {NOTINTEL, 0x80000026u, EVERY, EAX, 30, "", "cores of this level heterogeneous"},
    {NOTINTEL, 0x80000026u, EVERY, EAX, 31, "", "components of varying numbers of cores"},
    // Transmeta 80860001h EDX.
    {TRANSMETA, 0x80860001u, 0, EDX, 0, "recovery", "recovery CMS active"},
    {TRANSMETA, 0x80860001u, 0, EDX, 1, "longrun", "LongRun power control"},
    {TRANSMETA, 0x80860001u, 0, EDX, 3, "lrti", "LongRun table interface"},
    // VIA and Zhaoxin C0000001h EDX: PadLock units, each with an enabled bit beside it.
    {CENTAUR, 0xC0000001u, 0, EDX, 0, "ais", "alternate instruction set"},
    {CENTAUR, 0xC0000001u, 0, EDX, 1, "ais_en", "alternate instruction set enabled"},
    {CENTAUR, 0xC0000001u, 0, EDX, 2, "rng", "PadLock random number generator"},
    {CENTAUR, 0xC0000001u, 0, EDX, 3, "rng_en", "random number generator enabled"},
    {CENTAUR, 0xC0000001u, 0, EDX, 4, "lh", "LongHaul MSR 0000_110Ah"},
    {CENTAUR, 0xC0000001u, 0, EDX, 5, "femms", "FEMMS"},
    {CENTAUR, 0xC0000001u, 0, EDX, 6, "ace", "PadLock advanced cryptography engine"},
    {CENTAUR, 0xC0000001u, 0, EDX, 7, "ace_en", "ACE enabled"},
    {CENTAUR, 0xC0000001u, 0, EDX, 8, "ace2", "PadLock ACE2 (Montgomery multiplier and hash)"},
    {CENTAUR, 0xC0000001u, 0, EDX, 9, "ace2_en", "ACE2 enabled"},
    {CENTAUR, 0xC0000001u, 0, EDX, 10, "phe", "PadLock hash engine"},
    {CENTAUR, 0xC0000001u, 0, EDX, 11, "phe_en", "PHE enabled"},
    {CENTAUR, 0xC0000001u, 0, EDX, 12, "pmm", "PadLock Montgomery multiplier"},
    {CENTAUR, 0xC0000001u, 0, EDX, 13, "pmm_en", "PMM enabled"},
};

// The words of the headline row, by the flag that stands for each, in the order shown.
struct HEADLINE {
  const char* flag;
  const char* word;
};
constexpr HEADLINE kHeadlines[] = {
    {"avx512f", "AVX512F"},
    {"avx512dq", "AVX512DQ"},
    {"avx512cd", "AVX512CD"},
    {"avx512bw", "AVX512BW"},
    {"avx512vl", "AVX512VL"},
    {"avx512ifma", "AVX512IFMA"},
    {"avx512vbmi", "AVX512VBMI"},
    {"avx512_vbmi2", "AVX512VBMI2"},
    {"avx512_vnni", "AVX512VNNI"},
    {"avx512_bitalg", "AVX512BITALG"},
    {"avx512_vpopcntdq", "AVX512VPOPCNTDQ"},
    {"avx512_bf16", "AVX512BF16"},
    {"avx512_fp16", "AVX512FP16"},
    {"avx_vnni", "AVX-VNNI"},
    {"avx10", "AVX10"},  // the version from leaf 24h follows: "AVX10.1"
    {"amx_tile", "AMX"},
    {"sha_ni", "SHA"},
    {"vaes", "VAES"},
    {"gfni", "GFNI"},
    {"apx_f", "APX"},
};

}  // namespace

std::span<const FEATURE_ROW> feature_rows() { return kRows; }

namespace {

// -1, 0 or 1 as `a` sorts before, with or after `b` byte by byte, as strcmp orders them.
constexpr int compare_names(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x != y || x == 0) return x < y ? -1 : x > y ? 1 : 0;
  }
}

constexpr bool is_processor_flag(const FEATURE_ROW& r) { return r.name[0] != '\0' && (r.vendors & kFvAnyCpu) != 0; }

// The indexes below are sorted by the compiler: a run looks up names and leaves, and sorting the 700
// rows as it starts was a sixth of what it computes. Rows that sort the same keep the table's order.
constexpr auto kByName = [] {
  std::array<const FEATURE_ROW*, std::count_if(std::begin(kRows), std::end(kRows), is_processor_flag)> rows{};
  std::size_t n = 0;
  for (const FEATURE_ROW& r : kRows)
    if (is_processor_flag(r)) rows[n++] = &r;
  std::sort(rows.begin(), rows.end(), [](const FEATURE_ROW* a, const FEATURE_ROW* b) {
    const int order = compare_names(a->name, b->name);
    return order < 0 || (order == 0 && a < b);
  });
  return rows;
}();

constexpr auto kByLeaf = [] {
  std::array<const FEATURE_ROW*, std::size(kRows)> rows{};
  for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = &kRows[k];
  std::sort(rows.begin(), rows.end(),
            [](const FEATURE_ROW* a, const FEATURE_ROW* b) { return a->leaf < b->leaf || (a->leaf == b->leaf && a < b); });
  return rows;
}();

}  // namespace

const FEATURE_ROW* feature_row(const char* name) {
  const auto found = std::lower_bound(kByName.begin(), kByName.end(), name,
                                      [](const FEATURE_ROW* r, const char* n) { return std::strcmp(r->name, n) < 0; });
  return found != kByName.end() && std::strcmp((*found)->name, name) == 0 ? *found : nullptr;
}

uint16_t feature_vendors(const CPU_PKG& pkg) {
  uint16_t v = vendor_rules(pkg).feature_vendor;
  if (const HYPERVISOR_ROW* hv = hypervisor_row(pkg)) v |= hv->feature_vendor;
  return v;
}

namespace {

// The rows by leaf, so that a lookup reads only its leaf's rows: the report asks for every register
// of every recorded leaf.
std::span<const FEATURE_ROW* const> rows_of_leaf(uint32_t leaf) {
  const auto range = std::equal_range(kByLeaf.begin(), kByLeaf.end(), leaf, [](const auto& a, const auto& b) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, uint32_t>) return a < b->leaf;
    else return a->leaf < b;
  });
  return {range.first, range.second};
}

}  // namespace

REGISTER_ROWS register_rows(uint16_t vendors, uint32_t leaf, uint32_t sub, uint32_t reg) {
  REGISTER_ROWS exact, every;
  bool sub_has_rows = false;  // a sub-leaf with rows of its own takes none of the leaf's kEverySub rows
  for (const FEATURE_ROW* row : rows_of_leaf(leaf)) {
    if (row->sub == sub) sub_has_rows = true;
    if (row->reg != reg || (row->vendors & vendors) == 0 || (row->sub != sub && row->sub != kEverySub)) continue;
    REGISTER_ROWS& into = row->sub == sub ? exact : every;
    into.bit[row->bit] = row;
    into.any = true;
  }
  return sub_has_rows ? exact : every;
}

std::vector<std::string> feature_flags(const CPU_PKG& pkg) {
  const uint16_t vendors = feature_vendors(pkg);
  std::vector<std::string> flags;
  for (const LEAF_ROW& row : recorded_rows(pkg)) {
    for (uint32_t reg = 0; reg < 4; ++reg) {
      if (register_of(row.r, reg) == 0) continue;
      const REGISTER_ROWS names = register_rows(vendors, row.leaf, row.sub, reg);
      for (uint32_t b = 0; b < 32; ++b)
        if (bit(register_of(row.r, reg), b) && names.bit[b] != nullptr && names.bit[b]->name[0] != '\0')
          flags.emplace_back(names.bit[b]->name);
    }
  }
  std::sort(flags.begin(), flags.end());
  flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
  return flags;
}

std::string headline_features(const CPU_PKG& pkg) {
  const std::vector<std::string> flags = feature_flags(pkg);
  std::string text;
  for (const HEADLINE& h : kHeadlines) {
    if (!std::binary_search(flags.begin(), flags.end(), h.flag)) continue;
    text += h.word;
    if (std::strcmp(h.flag, "avx10") == 0) {
      const std::optional<REG32> avx10 = recorded_answer(pkg, 0x24);
      if (avx10 && bits(avx10->ebx, 7, 0) != 0) text += "." + std::to_string(bits(avx10->ebx, 7, 0));
    }
    text += ' ';
  }
  return text;
}
