#include "ui/feature_view.h"

#include <gtest/gtest.h>

#include <set>

#include "decode/package_kinds.h"
#include "recording/recorded_machine.h"
#include "ui/register_list.h"

namespace {

CPU_SYS recorded(const std::string& path) {
  RecordedMachine machine = RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/fixtures/" + path);
  CPU_SYS sys;
  capture_system(sys, machine);
  return sys;
}

std::set<std::string> names_of(const std::vector<FeatureViewRow>& rows) {
  std::set<std::string> names;
  for (const FeatureViewRow& row : rows)
    if (!row.name.empty()) names.insert(row.name);
  return names;
}

// The i9-13900K's kinds each list their own set bits by name (the performance cores' AVX-VNNI, SHA
// and GFNI among them), leaf by leaf, then value fields and TLBs; a Zen 4's filtered by "avx512"
// keeps AVX-512's bits alone.
TEST(FeatureViewTest, RecordedProcessors) {
  const CPU_SYS hybrid = recorded("libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i9-13900k.raw");
  const std::vector<RegisterKind> kinds = register_kinds(*hybrid.pkg.at(0));
  ASSERT_EQ(kinds.size(), 2u);
  for (const RegisterKind& kind : kinds) {
    const std::vector<FeatureViewRow> rows = feature_view_rows(*kind.capture);
    const std::set<std::string> names = names_of(rows);
    for (const char* name : {"avx_vnni", "sha_ni", "gfni", "sse4_2", "avx2"})
      EXPECT_TRUE(names.count(name)) << kind.entry << " lacks " << name;
    EXPECT_FALSE(names.count("avx512f")) << kind.entry;
    // Grouped by leaf: the rows' leaves never go back.
    for (std::size_t r = 1; r < rows.size(); ++r) {
      if (rows[r].where != "TLB") {
        EXPECT_LE(rows[r - 1].where.substr(0, 9), rows[r].where.substr(0, 9)) << rows[r].where;
      }
    }
    EXPECT_EQ(rows.back().where, "TLB");
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const FeatureViewRow& row) {
      return row.name.empty() && row.where != "TLB";
    })) << "no value fields";
  }

  const CPU_SYS zen4 = recorded("hwloc/AMD-19h-Zen4-2xEpyc-9654.raw");
  const std::vector<FeatureViewRow> all = feature_view_rows(*zen4.pkg.at(0));
  const std::vector<FeatureViewRow> avx512 = filter_feature_rows(all, "AVX512");
  EXPECT_GE(avx512.size(), 10u);
  EXPECT_LT(avx512.size(), all.size());
  for (const FeatureViewRow& row : avx512) EXPECT_NE((row.where + row.name + row.text).find("512"), std::string::npos);
  EXPECT_TRUE(names_of(avx512).count("avx512f"));
  EXPECT_EQ(filter_feature_rows(all, ""), all);
  EXPECT_TRUE(filter_feature_rows(all, "no such feature").empty());
}

TEST(FeatureViewTest, ClipboardTextIsTabSeparated) {
  const std::vector<FeatureViewRow> rows = {{"00000001h EDX[4]", "tsc", "Time Stamp Counter"}, {"TLB", "", "Data TLB"}};
  EXPECT_EQ(feature_clipboard_text(rows),
            "場所\t名前\t説明\r\n00000001h EDX[4]\ttsc\tTime Stamp Counter\r\nTLB\t\tData TLB\r\n");
}

}  // namespace
