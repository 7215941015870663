// One package's record: every CPUID table captured on it, its threads and ids, and its cache table.
#pragma once

#include <cstdint>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/brand_text.h"

#ifdef _WIN32
typedef unsigned long DWORD;  // the very type the Windows headers name, so both may meet in one file
#else
typedef uint32_t DWORD;
#endif

class Machine;

// The ids that the processor scan already read on every processor, by system processor number, so
// that capture need not move the thread to each of them a second time.
struct SCANNED_IDS {
  const std::vector<DWORD>& apic;    // leaf 1 EBX[31:24]
  const std::vector<DWORD>& x2apic;  // leaf 0Bh sub-leaf 0 EDX, 0 where the processor lacks leaf 0Bh
};

// The result of one CPUID execution.
struct REG32 {
  uint32_t eax, ebx, ecx, edx;
  friend bool operator==(const REG32&, const REG32&) = default;
};

// The registers by number, as the tables of bits and fields name them.
enum RegisterNumber : uint8_t { EAX = 0, EBX = 1, ECX = 2, EDX = 3 };
inline constexpr const char* kRegisterNames[4] = {"EAX", "EBX", "ECX", "EDX"};
// Register `reg` (a RegisterNumber) of `r`.
constexpr uint32_t& register_of(REG32& r, unsigned reg) {
  return reg == EAX ? r.eax : reg == EBX ? r.ebx : reg == ECX ? r.ecx : r.edx;
}
constexpr uint32_t register_of(const REG32& r, unsigned reg) {
  return reg == EAX ? r.eax : reg == EBX ? r.ebx : reg == ECX ? r.ecx : r.edx;
}

// X[h:l], the bit field of register x from bit h down to bit l, as the manuals write it.
constexpr uint32_t bits(uint32_t x, unsigned h, unsigned l) {
  const unsigned width = h - l + 1;
  return width >= 32 ? x >> l : (x >> l) & ((1u << width) - 1u);
}
constexpr bool bit(uint32_t x, unsigned b) { return (x >> b) & 1u; }

// The twelve bytes that three registers hold, in that order, low byte first: the vendor of leaf 0
// (EBX, EDX, ECX) or the hypervisor of leaf 40000000h (EBX, ECX, EDX), as the processor gave them.
inline std::string register_bytes(uint32_t a, uint32_t b, uint32_t c) {
  std::string bytes;
  for (const uint32_t reg : {a, b, c})
    for (unsigned shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((reg >> shift) & 0xFF);
  return bytes;
}

// The smallest w from 0 to 31 with 2^w >= n; 0 when there is none.
constexpr uint32_t maskwidth(uint64_t n) {
  for (uint32_t w = 0; w < 32; ++w)
    if ((uint64_t{1} << w) >= n) return w;
  return 0;
}

// The processor signature in leaf 1 EAX, with the display family and model the manuals combine from
// the extended fields (family 0Fh adds the extended family; families 6 and 0Fh take the extended model,
// and so does Zhaoxin's family 7, as Zhaoxin's documents count it).
struct SIGNATURE {
  uint32_t family, model, stepping, display_family, display_model;
};
constexpr SIGNATURE signature(uint32_t eax1) {
  const uint32_t family = bits(eax1, 11, 8), model = bits(eax1, 7, 4);
  return {family, model, bits(eax1, 3, 0), family == 0xF ? family + bits(eax1, 27, 20) : family,
          family == 6 || family == 7 || family == 0xF ? bits(eax1, 19, 16) * 16 + model : model};
}

// The vendors whose manuals the capture follows where they differ; each one's rules are its row of
// vendor_rules.h, chosen from leaf 0's vendor string.
enum class Vendor { intel, amd, hygon, centaur, zhaoxin, transmeta, other };

// One recorded row of a leaf that is enumerated by sub-leaf but has no table of its own (8000001Dh,
// 1Fh, the hypervisor range 40000000h, ...): the general table keeps them in (leaf, sub) order.
struct LEAF_ROW {
  uint32_t leaf, sub;
  REG32 r;
};

// What kind of core a processor is, on a machine whose processors are not all alike: the vendor's
// kind number (Intel leaf 1Ah EAX[31:24], AMD 80000026h EBX[31:28]) and, for processors of one number
// whose caches differ (Meteor Lake's low-power efficiency cores have no L3), which of them.
enum class KIND_CLASS : uint8_t { performance, efficiency, lp_efficiency, other };
struct CORE_KIND {
  KIND_CLASS cls = KIND_CLASS::other;
  uint32_t number = 0;
  uint32_t variant = 0;  // 0, then 1, 2, ... for further cache shapes of the same class and number
  friend bool operator==(const CORE_KIND&, const CORE_KIND&) = default;
};

// Cache type codes, as leaf 4 and 8000001Dh give them in EAX[4:0], and the trace cache that only leaf 2
// descriptors report.
enum CacheType : uint8_t {
  kNullCache = 0,  // no more caches; in the table only the row of descriptor 40h has it
  kDataCache = 1,
  kInstructionCache = 2,
  kUnifiedCache = 3,
  kTraceCache = 4,
};

// Level types of leaf 0Bh and 1Fh ECX[15:8].
enum LevelType : uint8_t {
  kInvalidLevel = 0,
  kSmtLevel = 1,
  kCoreLevel = 2,
  kModuleLevel = 3,
  kTileLevel = 4,
  kDieLevel = 5,
};

// One row of a package's cache table.
struct CACHE_INFO {
  uint8_t desc;         // leaf 2 descriptor, or FFh for a row that no descriptor gave (leaf 4,
                        // 8000001Dh, 80000005h/80000006h)
  uint8_t type;         // a CacheType
  uint8_t level;
  uint8_t way;          // 0 where the registers give no number of ways (printed as "?")
  uint32_t size;        // KiB; thousands of micro-ops for a trace cache
  uint16_t line;
  uint16_t shareMax;    // leaf 4 (or 8000001Dh) EAX[25:14] + 1; 0 where no register states it
  uint16_t shareCount;  // processors of the package sharing one instance; 0 when unknown (leaf 2 rows
                        // but trace)
  uint16_t idMask;
  const DWORD* idvec;   // apic or x2apic of the package; null in leaf 2 rows
};

// One package (socket). The public fields are the shape that generated emulation headers assign to:
// they may point at static arrays or at arrays the header allocates and frees itself. A record that
// capture or a test fills keeps its rows in the private storage below, so nothing is freed twice.
struct VENDOR_RULES;

struct CPU_PKG {
  int32_t boxWidth = 64;
  int32_t boxHeight = 32;
  int32_t marginX = 8;
  int32_t marginY = 16;
  uint32_t coreMax = 0;
  uint32_t threadMax = 0;
  std::vector<CACHE_INFO> cache;  // grows past eight rows rather than dropping any
  uint32_t cacheMax = 0;          // rows in use; read them through cache_rows()
  int* threadvec = nullptr;
  int* corevec = nullptr;
  REG32* cpuid_tbl = nullptr;
  uint32_t cpuid_max = 0;
  REG32* cpuid80000000_tbl = nullptr;
  uint32_t cpuid80000000_max = 0;
  REG32* cpuid2_tbl = nullptr;
  uint32_t cpuid2_max = 0;
  REG32* cpuid4_tbl = nullptr;
  uint32_t cpuid4_max = 0;
  REG32* cpuid7_tbl = nullptr;
  uint32_t cpuid7_max = 0;
  REG32* cpuid11_tbl = nullptr;
  uint32_t cpuid11_max = 0;
  REG32* cpuid13_tbl = nullptr;
  uint32_t cpuid13_max = 0;
  LEAF_ROW* leaf_tbl = nullptr;  // every other enumerated leaf, all its sub-leaves, by (leaf, sub)
  uint32_t leaf_max = 0;
  DWORD* apic = nullptr;
  DWORD* x2apic = nullptr;
  char* cpunameA = nullptr;
  char name[48] = {};  // the 48 brand bytes as the processor gave them; not always terminated
  // XCR0 as the operating system set it (Machine::xcr0), the same for every package of a machine;
  // none where the capture could not tell.
  std::optional<uint64_t> xcr0;
  std::optional<uint64_t> os_xstate;  // Machine::os_xstate, as xcr0
  // The microcode revision of the package's first processor (Machine::microcode); none where the
  // capture could not tell.
  std::optional<uint32_t> microcode;

  // Core kinds. A package of several kinds holds one record per kind, each captured on that kind's
  // first processor over that kind's threads, in the order performance, efficiency, low-power,
  // others; kindvec gives the kind of each thread of the package. Both are empty on a package of one
  // kind. A kind's own record carries its kind in `kind`.
  CORE_KIND kind{};
  std::vector<const CPU_PKG*> kinds;
  std::vector<uint32_t> kindvec;      // per thread of the package: index into kinds
  std::vector<uint32_t> kind_thread;  // per thread of the package: its index among its kind's threads

  CPU_PKG() = default;
  CPU_PKG(const CPU_PKG&) = delete;
  CPU_PKG& operator=(const CPU_PKG&) = delete;

  // Capture (leaf_walk.cpp).
  // Records every leaf on the package's first processor; the threads' ids come from the scan. False
  // when the thread cannot be moved to that processor or held there while it reads: what it recorded
  // is then not that processor's, and the package is to be left out.
  [[nodiscard]] bool cpuid_capture(Machine& machine, const SCANNED_IDS& scanned);
  // Records every leaf as the processor the thread runs on answers it (the ids and caches aside).
  void read_leaves(Machine& machine);
  // apic and x2apic of every thread from the scan, then the cache table over those threads.
  void set_scanned_ids(const SCANNED_IDS& scanned);
  // The emulated lookups (emulated_lookups.cpp).
  void cpuid_get(uint32_t thread, REG32& out, uint32_t leaf) const;
  void cpuidex_get(uint32_t thread, REG32& out, uint32_t leaf, uint32_t sub) const;

  // Cache table (cache_table.cpp).
  bool x2apic_valid() const;
  // The cache that leaf 2 descriptor `desc` names as the package's vendor means it; null for none.
  const CACHE_INFO* cache_find(uint8_t desc) const;
  void cache_set();
  // The rows in use: the first cacheMax rows of `cache`, never more than it holds.
  std::span<const CACHE_INFO> cache_rows() const;
  // A kind's table again, its sharers counted over every thread of `package`, the package the kind
  // belongs to: a cache that cores of several kinds share is one instance for all of them.
  void cache_share_with(const CPU_PKG& package);
  const CPU_PKG* sharing_package() const { return sharing_package_; }  // null but on a kind's record

  // The brand as core text: UTF-8, up to the first NUL or all 48 bytes.
  std::string brand() const { return brand_bytes_to_text(name, sizeof name); }

  // Owned storage for records built by capture or by tests; each call points the field at it
  // (package_storage.cpp).
  enum class Table { basic, extended, leaf2, leaf4, leaf7, leaf11, leaf13 };
  void set_table(Table table, std::vector<REG32> rows);
  void set_threads(std::vector<int> threads, std::vector<int> cores);
  void set_ids(std::vector<DWORD> apic_ids, std::vector<DWORD> x2apic_ids);
  void set_name_from_extended();  // cpunameA and name from rows 2 to 4 of the extended table
  void set_leaf_rows(std::vector<LEAF_ROW> rows);  // sorted by (leaf, sub) on the way in
  // Every table of `from`, copied (for a kind whose first processor is the package's own).
  void copy_tables(const CPU_PKG& from);
  // The package's kinds and the kind of each of its threads; the records stay the caller's. Each
  // record's caches are counted again over this package's threads (cache_share_with).
  void set_kinds(std::vector<CPU_PKG*> records, std::vector<uint32_t> kind_of_thread);
  // As set_kinds, with records this package owns (capture).
  void adopt_kinds(std::vector<std::unique_ptr<CPU_PKG>> records, std::vector<uint32_t> kind_of_thread);
  // The record of the kind that thread `thread` of the package is, or null on a package of one kind.
  const CPU_PKG* kind_of(uint32_t thread) const;

  // The recorded rows of `leaf` in the general table, in sub-leaf order; empty when it has none.
  struct LeafRows {
    const LEAF_ROW* first;
    const LEAF_ROW* last;
    const LEAF_ROW* begin() const { return first; }
    const LEAF_ROW* end() const { return last; }
    bool empty() const { return first == last; }
  };
  LeafRows leaf_rows(uint32_t leaf) const;
  // The row (leaf, sub) of the general table, or null when it was not recorded.
  const REG32* find_leaf_row(uint32_t leaf, uint32_t sub) const;
  // The vendor's row that set_table found for leaf 0, while cpuid_tbl still points at that table
  // with that leaf 0; null otherwise (vendor_rules then reads leaf 0 again).
  const VENDOR_RULES* stored_vendor_rules() const;

 private:
  // The passes of cache_set (cache_table.cpp) after leaf 2.
  bool cache_deterministic(const REG32* rows, std::size_t count, bool sharers_stated);  // leaf 4's layout
  void cache_extended(Vendor vendor);  // 80000005h and 80000006h
  bool enumeration_complete(const std::vector<REG32>& rows) const;  // 8000001Dh reaches 80000006h's levels

  std::vector<REG32> tables_[7];
  std::vector<LEAF_ROW> leaf_rows_;
  std::vector<int> threads_, cores_;
  std::vector<DWORD> apic_, x2apic_;
  std::vector<std::unique_ptr<CPU_PKG>> kind_records_;
  const CPU_PKG* sharing_package_ = nullptr;  // whose threads count as sharers; null: this record's
  REG32 vendor_leaf0_{};                      // leaf 0 as set_table stored it, and its vendor's row
  const VENDOR_RULES* vendor_rules_ = nullptr;
};

// Threads per core: the package's threads over its cores, rounded down; 0 without cores.
inline uint32_t threads_per_core(const CPU_PKG& pkg) { return pkg.coreMax == 0 ? 0 : pkg.threadMax / pkg.coreMax; }

// The vendor's twelve bytes from leaf 0; empty when the record has no leaf 0.
inline std::string vendor_bytes(const CPU_PKG& pkg) {
  if (pkg.cpuid_max == 0 || pkg.cpuid_tbl == nullptr) return {};
  const REG32& r = pkg.cpuid_tbl[0];
  return register_bytes(r.ebx, r.edx, r.ecx);
}
