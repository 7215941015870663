// One package's record: every CPUID table captured on it, its threads and ids, and its cache table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// X[h:l], the bit field of register x from bit h down to bit l, as the manuals write it.
constexpr uint32_t bits(uint32_t x, unsigned h, unsigned l) {
  const unsigned width = h - l + 1;
  return width >= 32 ? x >> l : (x >> l) & ((1u << width) - 1u);
}
constexpr bool bit(uint32_t x, unsigned b) { return (x >> b) & 1u; }

// The smallest w from 0 to 31 with 2^w >= n; 0 when there is none.
constexpr uint32_t maskwidth(uint64_t n) {
  for (uint32_t w = 0; w < 32; ++w)
    if ((uint64_t{1} << w) >= n) return w;
  return 0;
}

// The processor signature in leaf 1 EAX, with the display family and model the manuals combine from
// the extended fields (family 0Fh adds the extended family; families 6 and 0Fh take the extended model).
struct SIGNATURE {
  uint32_t family, model, stepping, display_family, display_model;
};
constexpr SIGNATURE signature(uint32_t eax1) {
  const uint32_t family = bits(eax1, 11, 8), model = bits(eax1, 7, 4);
  return {family, model, bits(eax1, 3, 0), family == 0xF ? family + bits(eax1, 27, 20) : family,
          family == 6 || family == 0xF ? bits(eax1, 19, 16) * 16 + model : model};
}

// One recorded row of a leaf that is enumerated by sub-leaf but has no table of its own (8000001Dh,
// 1Fh, the hypervisor range 40000000h, ...): the general table keeps them in (leaf, sub) order.
struct LEAF_ROW {
  uint32_t leaf, sub;
  REG32 r;
};

// One row of a package's cache table.
struct CACHE_INFO {
  uint8_t desc;         // leaf 2 descriptor, or FFh for a row written from leaf 4
  uint8_t type;         // 0 none, 1 data, 2 instruction, 3 unified, 4 trace
  uint8_t level;
  uint8_t way;
  uint32_t size;        // KiB; thousands of micro-ops for a trace cache
  uint16_t line;
  uint16_t shareMax;    // leaf 4 EAX[25:14] + 1; 0 in leaf 2 rows
  uint16_t shareCount;  // processors of the package sharing one instance; 0 in leaf 2 rows but trace
  uint16_t idMask;
  const DWORD* idvec;   // apic or x2apic of the package; null in leaf 2 rows
};

// One package (socket). The public fields are the shape that generated emulation headers assign to:
// they may point at static arrays or at arrays the header allocates and frees itself. A record that
// capture or a test fills keeps its rows in the private storage below, so nothing is freed twice.
struct CPU_PKG {
  int32_t boxWidth = 64;
  int32_t boxHeight = 32;
  int32_t marginX = 8;
  int32_t marginY = 16;
  uint32_t coreMax = 0;
  uint32_t threadMax = 0;
  std::vector<CACHE_INFO> cache;  // grows past eight rows rather than dropping any
  uint32_t cacheMax = 0;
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

  CPU_PKG() = default;
  CPU_PKG(const CPU_PKG&) = delete;
  CPU_PKG& operator=(const CPU_PKG&) = delete;

  // Capture (package_capture.cpp).
  // Records every leaf on the package's first processor; the threads' ids come from the scan. False,
  // recording nothing, when the thread cannot be moved to that processor.
  [[nodiscard]] bool cpuid_capture(Machine& machine, const SCANNED_IDS& scanned);
  void cpuid_get(uint32_t thread, REG32& out, uint32_t leaf) const;
  void cpuidex_get(uint32_t thread, REG32& out, uint32_t leaf, uint32_t sub) const;

  // Cache table (cache_table.cpp).
  bool x2apic_valid() const;
  const CACHE_INFO* cache_find(uint8_t desc) const;
  void cache_set();

  // The one-line feature summary, e.g. "MMX SSE SSE2 " (decode/feature_summary.cpp).
  std::string print_features() const;

  // The brand as core text: UTF-8, up to the first NUL or all 48 bytes (capture/brand_text.cpp).
  std::string brand() const;

  // Owned storage for records built by capture or by tests; each call points the field at it.
  enum class Table { basic, extended, leaf2, leaf4, leaf7, leaf11, leaf13 };
  void set_table(Table table, std::vector<REG32> rows);
  void set_threads(std::vector<int> threads, std::vector<int> cores);
  void set_ids(std::vector<DWORD> apic_ids, std::vector<DWORD> x2apic_ids);
  void set_name_from_extended();  // cpunameA and name from rows 2 to 4 of the extended table
  void set_leaf_rows(std::vector<LEAF_ROW> rows);  // sorted by (leaf, sub) on the way in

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

 private:
  std::vector<REG32> tables_[7];
  std::vector<LEAF_ROW> leaf_rows_;
  std::vector<int> threads_, cores_;
  std::vector<DWORD> apic_, x2apic_;
};
