// Builds the structure that a generated emulation header declares and compares it, field by field,
// with the capture the header came from (an .expect file of emu_generator).
//
//   compiled with -DEMU_HEADER="\"path/of/header.h\"";  run as  emu_check EXPECT_FILE
//
// Exit status 0 when everything matches, 1 otherwise (each difference is printed).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "capture/cpu_pkg.h"
#include EMU_HEADER

namespace {

// Checks carry on after a mismatch, so one run can report several; main turns this total into the
// exit status.
int differences = 0;

void differ(const std::string& what) {
  std::printf("differs: %s\n", what.c_str());
  ++differences;
}

// The expectation is a bare sequence of hexadecimal numbers without field names. Each check must
// therefore take its numbers in exactly the order in which emu_generator's expectation() wrote
// them.
class Expectation {
 public:
  explicit Expectation(const char* path) : in_(path) {
    if (!in_) differ(std::string("cannot read ") + path);
  }
  unsigned long next() {
    // Stays 0 when the file has ended, so a count read past the end makes its loop run zero times.
    // Every further call reports the early end again.
    unsigned long value = 0;
    if (!(in_ >> std::hex >> value)) differ("expectation file ends early");
    return value;
  }

 private:
  std::ifstream in_;
};

void check_table(Expectation& want, const char* name, const REG32* rows, uint32_t count) {
  const unsigned long expected = want.next();
  if (count != expected) differ(std::string(name) + " row count");
  // Runs over the expected rows, not the rows present, to keep the reading in step. With 14
  // expected and 13 present, rows 0 to 12 are compared and the last one is only read.
  for (unsigned long j = 0; j < expected; ++j) {
    REG32 r;
    r.eax = static_cast<uint32_t>(want.next());
    r.ebx = static_cast<uint32_t>(want.next());
    r.ecx = static_cast<uint32_t>(want.next());
    r.edx = static_cast<uint32_t>(want.next());
    if (j < count && !(rows[j] == r)) differ(std::string(name) + " row " + std::to_string(j));
  }
}

// The general table, and every one of its rows as the lookups answer it for thread 0.
void check_general(Expectation& want, const CPU_PKG& emu) {
  const unsigned long expected = want.next();
  if (emu.leaf_max != expected) differ("leaf_max");
  for (unsigned long j = 0; j < expected; ++j) {
    // The declarators are initialised from left to right, so the leaf is read before the sub-leaf,
    // as it was written.
    const auto leaf = static_cast<uint32_t>(want.next()), sub = static_cast<uint32_t>(want.next());
    REG32 r;
    r.eax = static_cast<uint32_t>(want.next());
    r.ebx = static_cast<uint32_t>(want.next());
    r.ecx = static_cast<uint32_t>(want.next());
    r.edx = static_cast<uint32_t>(want.next());
    const std::string what = "general row " + std::to_string(j);
    // Skips only after all six numbers of the row have been taken, so the next row starts at the
    // right place.
    if (j >= emu.leaf_max) continue;
    const LEAF_ROW& got = emu.leaf_tbl[j];
    if (got.leaf != leaf || got.sub != sub || !(got.r == r)) differ(what);
    // A row can be stored correctly and still not be reached by a lookup, so the direct search and
    // the per-thread answer are tested as well.
    const REG32* found = emu.find_leaf_row(leaf, sub);
    if (found == nullptr || !(*found == r)) differ(what + " not found by its leaf and sub-leaf");
    REG32 answer;
    emu.cpuidex_get(0, answer, leaf, sub);
    if (!(answer == r)) differ(what + " as cpuidex_get answers it");
  }
}

// A record without the leaf 0Bh block leaves x2apic unset; the capture holds zeros there.
void check_ids(Expectation& want, const char* name, const DWORD* ids, uint32_t threads) {
  for (uint32_t t = 0; t < threads; ++t) {
    const unsigned long expected = want.next();
    const unsigned long got = ids == nullptr ? 0 : ids[t];
    if (got != expected) differ(std::string(name) + " of thread " + std::to_string(t));
  }
}

// One record against its part of the expectation: tables, ids, brand, cache rows, then its kinds.
void check_record(Expectation& want, const CPU_PKG& emu, const std::string& what) {
  // `what` prefixes each message with the record it concerns: empty for the package, "kind 0 " for
  // its first kind.
  const auto differ_in = [&](const std::string& field) { differ(what + field); };
  if (emu.coreMax != want.next()) differ_in("coreMax");
  // The id lists carry no length of their own in the file. They are read by the emulated
  // threadMax, so a mismatch here also shifts the reads that follow.
  if (emu.threadMax != want.next()) differ_in("threadMax");
  check_table(want, (what + "cpuid_tbl").c_str(), emu.cpuid_tbl, emu.cpuid_max);
  check_table(want, (what + "cpuid80000000_tbl").c_str(), emu.cpuid80000000_tbl, emu.cpuid80000000_max);
  check_table(want, (what + "cpuid2_tbl").c_str(), emu.cpuid2_tbl, emu.cpuid2_max);
  check_table(want, (what + "cpuid4_tbl").c_str(), emu.cpuid4_tbl, emu.cpuid4_max);
  check_table(want, (what + "cpuid7_tbl").c_str(), emu.cpuid7_tbl, emu.cpuid7_max);
  check_table(want, (what + "cpuid11_tbl").c_str(), emu.cpuid11_tbl, emu.cpuid11_max);
  check_table(want, (what + "cpuid13_tbl").c_str(), emu.cpuid13_tbl, emu.cpuid13_max);
  check_general(want, emu);
  check_ids(want, (what + "apic").c_str(), emu.apic, emu.threadMax);
  // More than 11 rows means that leaf 0Bh is in the table, and then the array must exist.
  // check_ids alone would accept a null pointer wherever zeros are expected.
  if (emu.cpuid_max > 11 && emu.x2apic == nullptr) differ_in("x2apic not allocated");
  check_ids(want, (what + "x2apic").c_str(), emu.x2apic, emu.threadMax);
  // The expectation holds no contents for these two arrays, so only their allocation is tested.
  if (emu.threadvec == nullptr || emu.corevec == nullptr) differ_in("threadvec or corevec not allocated");

  unsigned char name[48];
  for (unsigned char& c : name) c = static_cast<unsigned char>(want.next());
  // All 48 bytes count, including those after a NUL, which a string comparison would ignore.
  if (std::memcmp(emu.name, name, sizeof name) != 0) differ_in("name");
  // Five rows reach leaf 80000004h, the last brand leaf. The address is compared, not the text:
  // cpunameA must point at row 2 of this very table, or be null when the table is shorter.
  const char* brand_row = emu.cpuid80000000_max >= 5 ? reinterpret_cast<const char*>(&emu.cpuid80000000_tbl[2]) : nullptr;
  if (emu.cpunameA != brand_row) differ_in("cpunameA");

  if (emu.cacheMax != want.next()) differ_in("cacheMax");
  for (uint32_t i = 0; i < emu.cacheMax; ++i) {
    const CACHE_INFO& r = emu.cache[i];
    // The order of these fields must match the cache row line that expectation() prints; a new
    // field has to be added in both places.
    const unsigned long got[] = {r.desc, r.type, r.level, r.way, r.size, r.line, r.shareMax, r.shareCount, r.idMask};
    for (const unsigned long field : got)
      if (field != want.next()) differ_in("cache row " + std::to_string(i));
    // An address means nothing in another process, so the file stores which array is used: 0 none,
    // 1 apic, 2 x2apic, 3 some other. The numbering repeats id_array in emu_generator.
    const unsigned long ids = r.idvec == nullptr ? 0 : r.idvec == emu.apic ? 1 : r.idvec == emu.x2apic ? 2 : 3;
    if (ids != want.next()) differ_in("cache row " + std::to_string(i) + " id array");
  }

  const unsigned long kinds = want.next();
  if (emu.kinds.size() != kinds) differ_in("kind count");
  for (uint32_t t = 0; kinds > 0 && t < emu.threadMax; ++t)
    if (t >= emu.kindvec.size() || emu.kindvec[t] != want.next()) differ_in("kind of thread " + std::to_string(t));
  for (unsigned long k = 0; k < kinds && k < emu.kinds.size(); ++k) {
    const CPU_PKG& kind = *emu.kinds[k];
    const std::string label = what + "kind " + std::to_string(k) + " ";
    if (static_cast<unsigned long>(kind.kind.cls) != want.next() || kind.kind.number != want.next() ||
        kind.kind.variant != want.next())
      differ(label + "identity");
    // Each kind is a full CPU_PKG whose part of the file has the same layout, including its own
    // kind count; a count of 0 ends the recursion.
    check_record(want, kind, label);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: emu_check EXPECT_FILE\n");
    return 1;
  }
  Expectation want(argv[1]);
  {
    const CPU_EMU_CLASS emu;
    check_record(want, emu, "");
    // The brand macro holds the brand bytes up to the first NUL, and nothing else.
    static const char kBrand[] = CPU_EMU;
    // strnlen stops at 48, because a brand that fills the whole buffer has no NUL. sizeof counts
    // the literal's terminator: a brand of 39 characters gives 40. An embedded NUL in the macro
    // would make the sizes differ.
    const std::size_t length = strnlen(emu.name, sizeof emu.name);
    if (sizeof kBrand != length + 1 || std::memcmp(kBrand, emu.name, length) != 0) differ("CPU_EMU");
  }  // the destructor runs here, under the sanitizers when they are on
  if (differences == 0) std::printf("the emulated package equals its capture\n");
  return differences == 0 ? 0 : 1;
}
