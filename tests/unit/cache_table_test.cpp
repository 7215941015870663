// The package cache table: descriptor lookups, the leaf 2 and leaf 4 passes, sharers and order, and
// the table of real machines against what their recording projects state.
#include <filesystem>
#include <sstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "capture/cache_table.h"
#include "capture/leaf2_table.h"
#include "cache_records.h"
#include "expect_file.h"

namespace {

using cache_test::leaf4;
using cache_test::package;
using cache_test::rows;
using cache_test::Shape;

TEST(CacheDescTable, EachDescriptorOnceInOrderWithItsGeometryOnly) {
  std::size_t caches = 0, tlbs = 0, prefetches = 0;
  for (const Leaf2Meaning meaning : {Leaf2Meaning::intel, Leaf2Meaning::cyrix}) {
    int previous = 0;  // 00h is no descriptor
    for (const LEAF2_DESCRIPTOR& row : leaf2_table(meaning)) {
      EXPECT_GT(row.desc, previous) << "descriptor " << std::hex << int{row.desc} << " repeats or is out of order";
      previous = row.desc;
      const CACHE_INFO& e = row.cache;
      if (e.desc != 0) {
        ++caches;
        EXPECT_EQ(e.desc, row.desc);
        // Entries carry geometry only; the sharing data belongs to leaf 4 rows.
        EXPECT_EQ(e.shareMax | e.shareCount | e.idMask, 0) << "descriptor " << std::hex << int{row.desc};
        EXPECT_EQ(e.idvec, nullptr);
      }
      for (const TLB_INFO& t : row.tlb) tlbs += t.entries != 0;
      prefetches += row.prefetch_bytes != 0;
      EXPECT_TRUE(e.desc != 0 || row.tlb[0].entries != 0 || row.prefetch_bytes != 0) << "an empty row";
    }
    EXPECT_EQ(leaf2_descriptor(meaning, 0xFF), nullptr) << "FFh defers to leaf 4 and must not be an entry";
  }
  // Intel's 68 caches (40h, no cache, among them) and 44 TLBs and 2 prefetch sizes; Cyrix's one of each.
  EXPECT_EQ(caches, 68u + 1);
  EXPECT_EQ(tlbs, 44u + 1);
  EXPECT_EQ(prefetches, 2u);
}

struct LookupCase {
  const char* what;
  uint32_t signature;  // leaf 1 EAX
  uint8_t desc;
  const char* expected;  // nullptr: no entry
};

TEST(CacheFind, DescriptorLookups) {
  const LookupCase cases[] = {
      {"49h on family 6 (Core 2) is the level 2 cache", 0x000006F7, 0x49, "49 L2 t3 16w 4096k 64B max0 mask0 share0 none"},
      {"49h on family 0Fh model 6 is the level 3 cache", 0x00000F64, 0x49, "49 L3 t3 16w 4096k 64B max0 mask0 share0 none"},
      {"49h on family 0Fh model 4 is the level 2 cache", 0x00000F41, 0x49, "49 L2 t3 16w 4096k 64B max0 mask0 share0 none"},
      {"49h: the extended model is not consulted", 0x00010F64, 0x49, "49 L3 t3 16w 4096k 64B max0 mask0 share0 none"},
      {"49h: only base family 0Fh counts, not model 6 of family 6", 0x00000665, 0x49,
       "49 L2 t3 16w 4096k 64B max0 mask0 share0 none"},
      {"first entry", 0x000006F7, 0x06, "06 L1 t2 4w 8k 32B max0 mask0 share0 none"},
      {"last cache entry before the trace caches", 0x000006F7, 0xEC, "ec L3 t3 24w 24576k 64B max0 mask0 share0 none"},
      {"trace cache, thousands of micro-ops, line 1", 0x00000F29, 0x72, "72 L1 t4 8w 32k 1B max0 mask0 share0 none"},
      {"40h: no cache, type 0 and level 0", 0x000006F7, 0x40, "40 L0 t0 0w 0k 0B max0 mask0 share0 none"},
      {"39h: a sectored L2 of older manuals", 0x00000F13, 0x39, "39 L2 t3 4w 128k 64B max0 mask0 share0 none"},
      {"3Bh: a sectored L2 of older manuals", 0x00000F24, 0x3B, "3b L2 t3 2w 128k 64B max0 mask0 share0 none"},
      {"81h: Timna's L2", 0x00000681, 0x81, "81 L2 t3 8w 128k 32B max0 mask0 share0 none"},
      {"00h is the terminator and never found", 0x000006F7, 0x00, nullptr},
      {"FFh defers to leaf 4", 0x000006F7, 0xFF, nullptr},
      {"TLB descriptor", 0x000006F7, 0xB4, nullptr},
      {"cache descriptor the table lacks (1Dh)", 0x000006F7, 0x1D, nullptr},
      {"cache descriptor the table lacks (24h)", 0x000006F7, 0x24, nullptr},
  };
  for (const LookupCase& c : cases) {
    Shape s;
    s.signature = c.signature;
    const auto pkg = package(s);
    const CACHE_INFO* e = pkg->cache_find(c.desc);
    EXPECT_EQ(e ? cache_test::describe(*e, *pkg) : "none", c.expected ? c.expected : "none") << c.what;
  }
}

struct TableCase {
  const char* what;
  Shape shape;
  std::vector<std::string> expected;
};

std::vector<TableCase> table_cases() {
  // Four cores of two threads, APIC ids 0 to 7.
  const std::vector<DWORD> ids8 = {0, 1, 2, 3, 4, 5, 6, 7};
  const REG32 l1d = leaf4(1, 1, 8, 64, 64, 2), l1i = leaf4(2, 1, 8, 64, 64, 2);
  const REG32 l2 = leaf4(3, 2, 4, 64, 1024, 2), l3 = leaf4(3, 3, 16, 64, 8192, 16);
  std::vector<TableCase> cases;

  Shape s;
  s.leaf2 = {{0x802C3001, 0x8000002C, 0x0000000D, 0x80000049}};
  cases.push_back({"a register with bit 31 set gives no row", s, {"0d L1 t1 4w 16k 64B max0 mask0 share0 none"}});

  s = {};
  s.leaf2 = {{0x0000002C, 0, 0, 0}};
  cases.push_back({"the low byte of EAX is the execution count, never looked up", s, {}});

  s = {};
  s.leaf2 = {{0x00000001, 0, 0, 0x7D304000}};
  cases.push_back({"40h stays, sorts first; the low byte of EDX is a descriptor", s,
                   {"40 L0 t0 0w 0k 0B max0 mask0 share0 none", "30 L1 t2 8w 32k 64B max0 mask0 share0 none",
                    "7d L2 t3 8w 2048k 64B max0 mask0 share0 none"}});

  s = {};
  s.leaf2 = {{0x00FEFF01, 0x000000F0, 0, 0}};  // Skylake: FFh and TLB descriptors only
  s.leaf4 = {l1d, l1i, l2, l3};
  s.apic = ids8;
  s.cores = 4;
  cases.push_back({"leaf 2 defers to leaf 4: four rows, four cores of two threads", s,
                   {"ff L1 t1 8w 32k 64B max2 mask1 share2 apic", "ff L1 t2 8w 32k 64B max2 mask1 share2 apic",
                    "ff L2 t3 4w 256k 64B max2 mask1 share2 apic", "ff L3 t3 16w 8192k 64B max16 maskf share8 apic"}});

  s.apic = {0, 2, 4, 6};
  cases.push_back({"one thread per core: the L1 has one sharer, the L3 four", s,
                   {"ff L1 t1 8w 32k 64B max2 mask1 share1 apic", "ff L1 t2 8w 32k 64B max2 mask1 share1 apic",
                    "ff L2 t3 4w 256k 64B max2 mask1 share1 apic", "ff L3 t3 16w 8192k 64B max16 maskf share4 apic"}});

  s = {};
  s.leaf4 = {l3, l2, l1i, l1d};
  s.apic = ids8;
  s.cores = 4;
  cases.push_back({"rows sort by level, then data before instruction", s,
                   {"ff L1 t1 8w 32k 64B max2 mask1 share2 apic", "ff L1 t2 8w 32k 64B max2 mask1 share2 apic",
                    "ff L2 t3 4w 256k 64B max2 mask1 share2 apic", "ff L3 t3 16w 8192k 64B max16 maskf share8 apic"}});

  // Core 2 Duo: 2Ch, 30h and 49h from leaf 2, then the same three caches from leaf 4.
  s = {};
  s.signature = 0x000006F6;
  s.leaf2 = {{0x05B0B101, 0x005657F0, 0, 0x2CB43049}};
  s.leaf4 = {leaf4(1, 1, 8, 64, 64, 1, 2), leaf4(2, 1, 8, 64, 64, 1, 2), leaf4(3, 2, 16, 64, 4096, 2, 2)};
  s.apic = {0, 1};
  s.cores = 2;
  cases.push_back({"leaf 4 overwrites the leaf 2 rows of its level and type", s,
                   {"ff L1 t1 8w 32k 64B max1 mask0 share1 apic", "ff L1 t2 8w 32k 64B max1 mask0 share1 apic",
                    "ff L2 t3 16w 4096k 64B max2 mask1 share2 apic"}});

  s = {};
  s.leaf2 = {{0x2C2C0001, 0, 0, 0}};
  s.leaf4 = {leaf4(1, 1, 12, 64, 64, 1)};
  cases.push_back({"a descriptor given twice makes two rows; leaf 4 replaces only the first", s,
                   {"ff L1 t1 12w 48k 64B max1 mask0 share1 apic", "2c L1 t1 8w 32k 64B max0 mask0 share0 none"}});

  s = {};
  s.leaf4 = {l1d, {0, 0, 0, 0}, l2};
  cases.push_back({"a null cache type ends the leaf 4 pass", s, {"ff L1 t1 8w 32k 64B max2 mask1 share1 apic"}});

  s = {};
  s.leaf4 = {leaf4(1, 1, 8, 1, 64, 1)};
  cases.push_back({"a size below one kilobyte rounds down to 0", s, {"ff L1 t1 8w 0k 1B max1 mask0 share1 apic"}});

  // 257 ways of 64-byte lines in 262,144 sets: 4,210,688 KiB, past what 32 bits of bytes hold, and more
  // ways than the 8-bit field holds, so they are unknown rather than 257 mod 256.
  s.leaf4 = {{0x00000063, (256u << 22) | 63u, 0x0003FFFF, 0}};
  cases.push_back({"a geometry past 32 bits: the size in full, ways that do not fit unknown", s,
                   {"ff L3 t3 0w 4210688k 64B max1 mask0 share1 apic"}});

  // Pentium 4 with Hyper-Threading: leaf 2 alone, a trace cache, one core of two threads.
  s = {};
  s.signature = 0x00000F29;
  s.leaf2 = {{0x665B5001, 0, 0, 0x007B7040}};
  s.apic = {0, 1};
  cases.push_back({"the trace cache is shared by the threads of one core", s,
                   {"40 L0 t0 0w 0k 0B max0 mask0 share0 none", "66 L1 t1 4w 8k 64B max0 mask0 share0 none",
                    "70 L1 t4 8w 12k 1B max0 mask0 share2 none", "7b L2 t3 8w 512k 64B max0 mask0 share0 none"}});
  s.cores = 0;
  cases.push_back({"a package of no cores divides nothing: the trace cache has 0 sharers", s,
                   {"40 L0 t0 0w 0k 0B max0 mask0 share0 none", "66 L1 t1 4w 8k 64B max0 mask0 share0 none",
                    "70 L1 t4 8w 12k 1B max0 mask0 share0 none", "7b L2 t3 8w 512k 64B max0 mask0 share0 none"}});

  // Legacy APIC ids that cannot tell the threads apart, x2APIC ids that can.
  s = {};
  s.leaf4 = {l1d};
  s.apic = {0, 0};
  s.x2apic = {0x100, 0x101};
  s.leaf11 = {{1, 2, 0x100, 0x100}, {5, 2, 0x201, 0x100}};
  cases.push_back({"a valid leaf 0Bh makes the x2APIC ids count", s, {"ff L1 t1 8w 32k 64B max2 mask1 share2 x2apic"}});
  s.leaf11 = {{0, 0, 0, 0}};
  cases.push_back({"leaf 0Bh sub-leaf 0 all zero: the APIC ids count", s, {"ff L1 t1 8w 32k 64B max2 mask1 share1 apic"}});
  s.leaf11 = {{1, 2, 0x100, 0x100}};
  s.highest = 10;
  cases.push_back({"highest basic leaf below 0Bh: the APIC ids count", s, {"ff L1 t1 8w 32k 64B max2 mask1 share1 apic"}});

  // Fifteen leaf 2 rows and one new leaf 4 row: the table grows past eight rows and drops none.
  s = {};
  s.leaf2 = {{0x0A0C0D01, 0x06080930, 0x21414243, 0x22232529}};
  s.leaf4 = {leaf4(3, 3, 16, 64, 4096, 1), leaf4(2, 2, 4, 64, 64, 1)};
  cases.push_back({"more than eight rows; equal levels and types keep their leaf 2 order", s,
                   {"0a L1 t1 2w 8k 32B max0 mask0 share0 none",  "0c L1 t1 4w 16k 32B max0 mask0 share0 none",
                    "0d L1 t1 4w 16k 64B max0 mask0 share0 none",  "06 L1 t2 4w 8k 32B max0 mask0 share0 none",
                    "08 L1 t2 4w 16k 32B max0 mask0 share0 none",  "09 L1 t2 4w 32k 64B max0 mask0 share0 none",
                    "30 L1 t2 8w 32k 64B max0 mask0 share0 none",  "ff L2 t2 4w 16k 64B max1 mask0 share1 apic",
                    "21 L2 t3 8w 256k 64B max0 mask0 share0 none", "41 L2 t3 4w 128k 32B max0 mask0 share0 none",
                    "42 L2 t3 4w 256k 32B max0 mask0 share0 none", "43 L2 t3 4w 512k 32B max0 mask0 share0 none",
                    "ff L3 t3 16w 4096k 64B max1 mask0 share1 apic", "23 L3 t3 8w 1024k 64B max0 mask0 share0 none",
                    "25 L3 t3 8w 2048k 64B max0 mask0 share0 none", "29 L3 t3 8w 4096k 64B max0 mask0 share0 none"}});

  s = {};
  s.highest = 1;
  cases.push_back({"highest basic leaf 1: no leaf 2 or leaf 4, no rows", s, {}});

  // Other vendors. The extended table up to 80000006h: 80000001h ECX, then L1 in 80000005h ECX (data)
  // and EDX (instruction), L2 in 80000006h ECX and L3 in its EDX.
  const REG32 amd = {0, 0x68747541, 0x444d4163, 0x69746e65}, hygon = {0, 0x6f677948, 0x656e6975, 0x6e65476e},
              via = {0, 0x746e6543, 0x736c7561, 0x48727561};
  auto extended = [](uint32_t ecx1, uint32_t l1d, uint32_t l1i, uint32_t l2, uint32_t l3) {
    std::vector<REG32> rows(7);
    rows[0].eax = 0x80000006;
    rows[1].ecx = ecx1;
    rows[5] = {0, 0, l1d, l1i};
    rows[6] = {0, 0, l2, l3};
    return rows;
  };
  auto amd_caches = [](std::vector<REG32> rows) {
    std::vector<LEAF_ROW> general;
    for (uint32_t k = 0; k < rows.size(); ++k) general.push_back({0x8000001D, k, rows[k]});
    return general;
  };
  // K8: 64 KiB 2-way L1s of 64-byte lines, a 1 MiB L2 of code 8 (16 ways), no L3.
  const std::vector<REG32> k8 = extended(0, 0x40020140, 0x40020140, 0x04008140, 0);
  // Zen: 8000001Dh as this machine gives it, but for four processors and an L3 of four sharers.
  const std::vector<LEAF_ROW> zen = amd_caches({{0x121, 0x01c0003f, 0x3f, 0}, {0x122, 0x01c0003f, 0x3f, 0},
                                                {0x143, 0x01c0003f, 0x3ff, 0}, {0xC163, 0x03c0003f, 0x1fff, 0}, {}});
  const std::vector<std::string> zen_rows = {
      "ff L1 t1 8w 32k 64B max1 mask0 share1 apic", "ff L1 t2 8w 32k 64B max1 mask0 share1 apic",
      "ff L2 t3 8w 512k 64B max1 mask0 share1 apic", "ff L3 t3 16w 8192k 64B max4 mask3 share4 apic"};
  const std::vector<std::string> k8_rows = {"ff L1 t1 2w 64k 64B max0 mask0 share1 none",
                                            "ff L1 t2 2w 64k 64B max0 mask0 share1 none",
                                            "ff L2 t3 16w 1024k 64B max0 mask0 share1 none"};

  s = {};
  s.vendor = amd;
  s.extended = extended(1u << 22, 0x40020140, 0x40020140, 0x04008140, 0);
  s.general = zen;
  s.apic = {0, 1, 2, 3};
  s.cores = 4;
  cases.push_back({"AMD with topology extensions: 8000001Dh, sharers from the ids; 80000005h unread", s, zen_rows});
  s.extended = k8;
  cases.push_back({"AMD without 80000001h ECX bit 22: 8000001Dh unread, the extended leaves give the caches", s,
                   {"ff L1 t1 2w 64k 64B max0 mask0 share1 none", "ff L1 t2 2w 64k 64B max0 mask0 share1 none",
                    "ff L2 t3 16w 1024k 64B max0 mask0 share1 none"}});
  s.vendor = hygon;
  cases.push_back({"Hygon: 8000001Dh without bit 22", s, zen_rows});

  s = {};
  s.vendor = amd;
  s.extended = extended(1u << 22, 0, 0, 0, 0);
  s.general = amd_caches({leaf4(1, 1, 8, 64, 64, 1), leaf4(3, 3, 16, 64, 8192, 4096)});
  s.apic = {0, 1, 2, 3};
  s.cores = 4;
  cases.push_back({"8000001Dh sharing fields of 0 and 4095: one sharer, and no more than the package holds", s,
                   {"ff L1 t1 8w 32k 64B max1 mask0 share1 apic", "ff L3 t3 16w 8192k 64B max4096 maskfff share4 apic"}});

  s = {};
  s.extended = k8;
  cases.push_back({"Intel: 80000005h and 80000006h are not read", s, {}});

  s = {};
  s.vendor = amd;
  s.extended = k8;
  s.apic = {0, 1};
  s.cores = 2;
  cases.push_back({"K8 of two cores: L1 and L2 are each core's own", s, k8_rows});
  s.apic = {0, 1, 2, 3};
  s.extended = extended(0, 0x20080140, 0x40020140, 0x02008140, (12u << 18) | 0xB140);
  cases.push_back({"family 10h: an L3 of 12 x 512 KiB, code Bh (48 ways), shared by the package", s,
                   {"ff L1 t1 8w 32k 64B max0 mask0 share2 none", "ff L1 t2 2w 64k 64B max0 mask0 share2 none",
                    "ff L2 t3 16w 512k 64B max0 mask0 share2 none", "ff L3 t3 48w 6144k 64B max0 mask0 share4 none"}});

  s.signature = 0x00100F91;  // Magny-Cours: two dies, each with half of the L3 that 80000006h states
  s.cores = 4;
  s.extended = extended(0, 0x40020140, 0x40020140, 0x02008140, 0x0050D140);
  cases.push_back({"family 10h model 9: each die's half of the L3, shared by the die's half of the package", s,
                   {"ff L1 t1 2w 64k 64B max0 mask0 share1 none", "ff L1 t2 2w 64k 64B max0 mask0 share1 none",
                    "ff L2 t3 16w 512k 64B max0 mask0 share1 none", "ff L3 t3 48w 5120k 64B max0 mask0 share2 none"}});

  // Codes that give no number of ways, fully associative caches, and absent caches.
  s = {};
  s.vendor = amd;
  s.apic = {0};
  s.extended = extended(0, 0x08FF0140, 0x40000140, 0x02007140, (32u << 18) | 0x9140);
  cases.push_back({"codes 7 and 9 without 8000001Dh, L1 code 0: ways unknown; L1 code FFh: one set", s,
                   {"ff L1 t1 128w 8k 64B max0 mask0 share1 none", "ff L1 t2 0w 64k 64B max0 mask0 share1 none",
                    "ff L2 t3 0w 512k 64B max0 mask0 share1 none", "ff L3 t3 0w 16384k 64B max0 mask0 share1 none"}});
  s.extended = extended(0, 0, 0x40FF0140, 0x0008F140, (32u << 18) | 0x0140);
  cases.push_back({"fully associative with more lines than 8 bits hold; size 0 and code 0 give no row", s,
                   {"ff L1 t2 0w 64k 64B max0 mask0 share1 none", "ff L2 t3 128w 8k 64B max0 mask0 share1 none"}});

  s = {};
  s.vendor = via;
  s.signature = 0x000006A9;  // C7 (Esther)
  s.highest = 1;
  s.extended = extended(0, 0x40040140, 0x40040140, 0x0080a140, 0);
  cases.push_back({"VIA C7: L1s of 80000005h, a 128 KiB L2 of code Ah (32 ways)", s,
                   {"ff L1 t1 4w 64k 64B max0 mask0 share1 none", "ff L1 t2 4w 64k 64B max0 mask0 share1 none",
                    "ff L2 t3 32w 128k 64B max0 mask0 share1 none"}});
  s.signature = 0x00000678;  // C3 (Samuel 2): its L2 comes in 80000005h's layout
  s.extended = extended(0, 0x40040120, 0x40040120, 0x40040120, 0);
  cases.push_back({"VIA C3 of model 7: the L2 in the L1 layout", s,
                   {"ff L1 t1 4w 64k 32B max0 mask0 share1 none", "ff L1 t2 4w 64k 32B max0 mask0 share1 none",
                    "ff L2 t3 4w 64k 32B max0 mask0 share1 none"}});

  // Cyrix's and National Semiconductor's leaf 2 bytes mean their own caches and TLBs: 70h a TLB and 80h
  // a 16 KiB L1, which Intel's table would read as a trace cache and a 512 KiB L2.
  s = {};
  s.signature = 0x00000601;  // 6x86MX
  s.leaf2 = {{0x00000001, 0, 0, 0x00008070}};
  s.vendor = {0, 0x69727943, 0x64616574, 0x736e4978};  // CyrixInstead
  cases.push_back({"Cyrix: leaf 2 is read by Cyrix's own table", s, {"80 L1 t3 4w 16k 16B max0 mask0 share0 none"}});
  s.vendor = {0, 0x646f6547, 0x43534e20, 0x79622065};  // Geode by NSC
  cases.push_back({"National Semiconductor: leaf 2 is read by Cyrix's table", s,
                   {"80 L1 t3 4w 16k 16B max0 mask0 share0 none"}});
  s.vendor = {0, 0x746e6543, 0x736c7561, 0x48727561};  // CentaurHauls
  cases.push_back({"VIA and Zhaoxin follow Intel's table", s,
                   {"70 L1 t4 8w 12k 1B max0 mask0 share1 none", "80 L2 t3 8w 512k 64B max0 mask0 share0 none"}});
  return cases;
}

TEST(CacheSet, BuildsTheTable) {
  for (const TableCase& c : table_cases()) {
    const auto pkg = package(c.shape);
    EXPECT_EQ(rows(*pkg), c.expected) << c.what;
    EXPECT_EQ(pkg->cacheMax, pkg->cache.size()) << c.what;
  }
}

TEST(CacheSet, RebuildingGivesTheSameRows) {
  for (const TableCase& c : table_cases()) {
    const auto pkg = package(c.shape);
    const auto first = rows(*pkg);
    pkg->cache_set();
    EXPECT_EQ(rows(*pkg), first) << c.what;
    EXPECT_EQ(pkg->cacheMax, first.size()) << c.what;
  }
}

TEST(CacheTypeName, NamesEveryCode) {
  const std::vector<std::string> names = {cache_type_name(0), cache_type_name(1), cache_type_name(2),
                                          cache_type_name(3), cache_type_name(4), cache_type_name(5),
                                          cache_type_name(31)};
  EXPECT_EQ(names, (std::vector<std::string>{"null", "Data Cache", "Instruction Cache", "Unified Cache",
                                             "Trace Cache", "null", "null"}));
}

// ---- Real machines ---------------------------------------------------------------------------

// The first row of a level and type, as the summary file and the dialog take it.
const CACHE_INFO* first_row(const CPU_PKG& pkg, uint32_t level, uint32_t type) {
  for (uint32_t i = 0; i < pkg.cacheMax; ++i)
    if (pkg.cache[i].level == level && pkg.cache[i].type == type) return &pkg.cache[i];
  return nullptr;
}

// The key prefix of the core kind that the package's first thread is (hybrid recordings state each kind).
std::string kind_prefix(const std::map<std::string, std::string>& keys, const RecordedMachine& machine,
                        unsigned first) {
  if (keys.count("hybrid") == 0) return "";
  const auto kinds = keys.count("kinds") ? keys.at("kinds") : "";
  if (kinds.rfind("general", 0) == 0) return "general.";
  const uint32_t core_type = machine.answer(first, 0x1A, 0).eax >> 24;
  return core_type == 0x20 ? "efficiency." : "performance.";
}

// Every disagreement of one machine with its .expect, one line per cache in the form
// "l2 ours ≠ theirs", each side "kb/ways/line" and, where hwloc counts them, "xN" instances in the
// machine (the sum over packages of threads / sharers).
std::vector<std::string> disagreements(const std::string& raw, int& compared) {
  const auto keys = read_expect(raw.substr(0, raw.size() - 4) + ".expect");
  RecordedMachine machine = RecordedMachine::load(raw);
  CPU_SYS sys;
  capture_system(sys, machine);
  if (sys.pkgMax == 0) return {"no package"};
  const CPU_PKG& pkg = *sys.pkg[0];
  const std::string prefix = kind_prefix(keys, machine, static_cast<unsigned>(pkg.threadvec[0]));
  const bool count_instances = keys.count("source") && keys.at("source") == "hwloc" && prefix.empty();

  struct Cache { const char* key; uint32_t level, type; };
  const Cache caches[] = {{"l1d", 1, 1}, {"l1i", 1, 2}, {"l2", 2, 3}, {"l3", 3, 3}, {"trace", 1, 4}};
  std::vector<std::string> out;
  for (const Cache& c : caches) {
    const std::string base = prefix + c.key;
    const bool trace = std::string(c.key) == "trace";
    const auto kb = keys.find(trace ? base + "_kuops" : base + "_kb");
    if (kb == keys.end()) continue;
    ++compared;
    const CACHE_INFO* row = first_row(pkg, c.level, c.type);
    std::string theirs = kb->second == "0" ? "none" : kb->second;
    std::string ours = row ? std::to_string(row->size) : "none";
    auto add = [&](const std::string& key, const std::string& mine, const char* lead) {
      if (theirs == "none" || keys.count(key) == 0) return;
      theirs += lead + keys.at(key);
      if (row) ours += lead + mine;
    };
    uint32_t instances = 0;
    for (const auto& p : sys.pkg) {
      const CACHE_INFO* r = first_row(*p, c.level, c.type);
      if (r && r->shareCount) instances += p->threadMax / r->shareCount;
    }
    add(base + "_ways", row ? std::to_string(row->way) : "", "/");
    add(base + "_line", row ? std::to_string(row->line) : "", "/");
    if (count_instances) add(base + "_instances", std::to_string(instances), " x");
    if (ours != theirs) out.push_back(std::string(c.key) + " " + ours + " ≠ " + theirs);
  }
  return out;
}

bool is_intel(const std::string& raw) {
  std::ifstream in(raw);
  std::string line;
  while (std::getline(in, line))
    if (line.find("0x00000000 0x00:") != std::string::npos) return line.find("ebx=0x756e6547") != std::string::npos;
  return false;
}

// Where our table and the recording project disagree, the registers decide: each entry says what they
// report and why our row follows from it (path relative to the fixtures folder, then the cache).
const std::map<std::string, std::string> kAllowed = {
    {"hwloc/Intel-KnightsCorner-XeonPhi-SE10P.raw l2 none ≠ 512/8/64 x61",
     "leaf 4 sub-leaf 2 EAX f400cd41 reports level 2 with cache type 1, so the table holds a 512/8/64 L2 "
     "data cache and no unified one; hwloc files any level 2 cache as the L2"},
    {"libcpuid/amd/k10/amd-opteron-processor-6168.raw l3 5120/48/64 ≠ 10240/96/64",
     "family 10h model 9 (Magny-Cours) is two dies a package; 80000006h EDX 0050D140h states both dies' L3 "
     "as one of 20 x 512 KiB, code Dh = 96 ways, which libcpuid shows; each die has its own half"},
    {"libcpuid/amd/bulldozer/amd-opteron-processor-6274-dual.raw l3 6144/48/64 ≠ 12288/128/64",
     "8000001Dh sub-leaf 3 gives 48 ways x 2048 sets x 64 B = 6 MiB shared by 8 processors, one die's L3; "
     "libcpuid reads 80000006h EDX, the 12 MiB of both dies of the package with code Eh"},
};

// Returns how many caches were compared, so that a walk that compares nothing shows.
int check_machines(const std::string& root, const std::vector<std::string>& relative) {
  std::set<std::string> found;
  int compared = 0;
  for (const std::string& rel : relative) {
    for (const std::string& d : disagreements(root + "/" + rel, compared)) {
      const std::string key = rel + " " + d;
      found.insert(key);
      EXPECT_TRUE(kAllowed.count(key)) << key;
    }
  }
  for (const auto& [key, reason] : kAllowed) {
    const std::string rel = key.substr(0, key.find(' '));
    if (std::find(relative.begin(), relative.end(), rel) != relative.end()) {
      EXPECT_TRUE(found.count(key)) << "stale allowance: " << key;
    }
  }
  return compared;
}

// Copied from the fixtures (libcpuid, BSD-2-Clause; hwloc, BSD-3-Clause; licences beside them).
TEST(CacheTableOnRealMachines, CopiedRecordingsMatchTheirExpectations) {
  const int compared = check_machines(cache_test::kTestData + "/fixtures",
                 {"libcpuid/intel/ia-32/netburst/intel-pentium-4-cpu-2.80ghz.raw",
                  "libcpuid/intel/ia-32/netburst/intel-celeron-cpu-1.70ghz.raw",
                  "libcpuid/intel/ia-32/netburst/intel-celeron-cpu-2.00ghz.raw",
                  "hwloc/Intel-Core-2xXeon-E5345.raw", "hwloc/Intel-Haswell-2xXeon-E5-2680v3.raw",
                  "hwloc/Intel-Nehalem-2xXeon-X5550.raw", "hwloc/Intel-CascadeLake-2xXeon6230.raw"});
  EXPECT_EQ(compared, 27);  // Pentium 4 and the Celerons: l1d, trace, l2, no l3; Core 2: l1d, l1i, l2; the others four each
}

// Zen (8000001Dh), K8 (80000005h/80000006h, no L3), Hygon (8000001Dh without bit 22 needed), a VIA
// that answers leaf 4 (the VIA C7 states no caches and is checked by its registers elsewhere), an
// FX-9590 whose dump kept only 8000001Dh sub-leaf 0, so that its caches come from 80000005h/80000006h,
// and a Magny-Cours, whose L3 is each die's own half of what 80000006h states.
TEST(CacheTableOnRealMachines, CopiedRecordingsOfOtherVendorsMatchTheirExpectations) {
  const int compared = check_machines(cache_test::kTestData + "/fixtures",
                 {"hwloc/AMD-17h-Zen-2xEpyc-7451.raw", "hwloc/AMD-K8-SantaRosa-2xOpteron-2218.raw",
                  "hwloc/Hygon-Dhyana-32cores.raw", "libcpuid/via/isaiah/via-eden-x4-c4250.raw",
                  "libcpuid/amd/bulldozer/amd-fx-9590-eight-core-processor.raw",
                  "hwloc/AMD-K10-MagnyCours-2xOpteron-6164HE.raw"});
  // Zen, Hygon, the FX and the Magny-Cours four each, K8 three (no L3), the VIA three (no L3).
  EXPECT_EQ(compared, 22);
}

TEST(CacheTableOnRealMachines, EveryIntelRecordingMatchesItsExpectation) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(cache_test::kFixtures)) GTEST_SKIP() << "no fixtures at " << cache_test::kFixtures;
  std::vector<std::string> relative;
  for (const auto& entry : fs::recursive_directory_iterator(cache_test::kFixtures)) {
    if (entry.path().extension() != ".raw" || !is_intel(entry.path().string())) continue;
    relative.push_back(fs::relative(entry.path(), cache_test::kFixtures).generic_string());
  }
  std::sort(relative.begin(), relative.end());
  // Several hundred caches are stated; a walk that compares none has lost its way.
  EXPECT_GT(check_machines(cache_test::kFixtures, relative), 500);
}

// AMD and Hygon (8000001Dh, or 80000005h/80000006h before it), VIA (the extended leaves) and Zhaoxin
// (leaf 4): every stated cache, by the same rows that every reader shows.
TEST(CacheTableOnRealMachines, EveryOtherVendorsRecordingMatchesItsExpectation) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(cache_test::kFixtures)) GTEST_SKIP() << "no fixtures at " << cache_test::kFixtures;
  std::vector<std::string> relative;
  for (const auto& entry : fs::recursive_directory_iterator(cache_test::kFixtures)) {
    if (entry.path().extension() != ".raw" || is_intel(entry.path().string())) continue;
    relative.push_back(fs::relative(entry.path(), cache_test::kFixtures).generic_string());
  }
  std::sort(relative.begin(), relative.end());
  EXPECT_GT(check_machines(cache_test::kFixtures, relative), 600);
}

}  // namespace
