// File tags: the classic brand forms, today's brands, and brands no file name may trust.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "app/make_tag.h"
#include "file_stem.h"

namespace {

// A number before GHz is multiplied by 1000 and cut to a whole number, so 3.40GHz gives 3400MHz,
// while 800MHz passes through unchanged. The 2.01GHz row pins the cutting: a conversion that
// rounded would give 2010 and fail it.
TEST(MakeTag, ClassicBrands) {
  const std::pair<std::string, const char*> cases[] = {
      {"Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", "Core_i7-4770_3400MHz"},
      {"Intel(R) Xeon(R) CPU E5-2670 0 @ 2.60GHz", "Xeon_E5-2670_0_2600MHz"},
      {"Intel(R) Pentium(R) 4 CPU 3.00GHz", "Pentium_4_3000MHz"},
      {"Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz", "Core2_Duo_E8400_3000MHz"},
      {"Intel(R) Atom(TM) CPU N270 @ 1.60GHz", "Atom_N270_1600MHz"},
      {"              Intel(R) Pentium(R) 4 CPU 2.80GHz", "Pentium_4_2800MHz"},
      {"Intel(R) Core(TM) i5 CPU M 540 @ 2.01GHz", "Core_i5_M_540_2009MHz"},  // 2.01 * 1000 lies below 2010
      {"Genuine Intel(R) CPU 800MHz", "Intel_800MHz"},
      {"Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz", "Xeon_Gold_6230_2100MHz"},
  };
  for (const auto& [brand, tag] : cases) EXPECT_EQ(make_tag(brand), tag) << brand;
}

// None of these brands states a frequency, so their tags end without a MHz part. The vendor word
// goes wherever it stands, as in "Dual-Core AMD Opteron(tm)", and a brand that is empty or blank
// gives an empty tag rather than a placeholder.
TEST(MakeTag, TodaysBrandsGiveTheirWordsWithoutMarksAndFiller) {
  const std::pair<std::string, const char*> cases[] = {
      {"12th Gen Intel(R) Core(TM) i7-12700K", "12th_Gen_Core_i7-12700K"},
      {"Intel(R) Core(TM) Ultra 7 155H", "Core_Ultra_7_155H"},
      {"AMD Ryzen 9 7950X 16-Core Processor            ", "Ryzen_9_7950X_16-Core"},
      {"AMD EPYC 7763 64-Core Processor", "EPYC_7763_64-Core"},
      {"AMD EPYC", "EPYC"},
      {"AMD Ryzen AI 9 HX 370 w/ Radeon 890M", "Ryzen_AI_9_HX_370_Radeon_890M"},
      {"Dual-Core AMD Opteron(tm) Processor 2218", "Dual-Core_Opteron_2218"},
      {"", ""},
      {"        ", ""},
  };
  for (const auto& [brand, tag] : cases) EXPECT_EQ(make_tag(brand), tag) << brand;
}

// The brands that show why the marks stay: each tag is the rule's own, mark for mark.
TEST(MakeTag, MarksThatAFileNameCanHoldStay) {
  // The 11th Gen rows state a frequency, lose their first word and keep (R) and (TM). The 12th Gen
  // row of the table above states none, keeps its first word and loses the marks.
  const std::pair<std::string, const char*> cases[] = {
      {"11th Gen Intel(R) Core(TM) i7-11700KF @ 3.60GHz", "Gen_Intel(R)_Core(TM)_i7-11700KF_3600MHz"},
      {"11th Gen Intel(R) Core(TM) i5-1135G7 @ 2.40GHz", "Gen_Intel(R)_Core(TM)_i5-1135G7_2400MHz"},
      {"Intel(R) Xeon Phi(TM) CPU 7210 @ 1.30GHz", "Xeon_Phi(TM)_7210_1300MHz"},
      {"   Mobile Intel(R) Pentium(R) 4 - M CPU 2.20GHz", "Intel_Pentium(R)_4_-_M_2200MHz"},
      {"Intel(R) Core(TM) i7 CPU         920  @ 2.67GHz", "Core_i7_920_2670MHz"},
      {"                  Intel(R) Xeon(TM) CPU 2.40GHz", "Xeon_2400MHz"},
      {"Intel(R) Core(TM)2 Quad CPU    Q6600  @ 2.40GHz", "Core2_Quad_Q6600_2400MHz"},
  };
  for (const auto& [brand, tag] : cases) {
    // Both functions must agree here, so whatever make_tag does to unsafe characters has to leave
    // parentheses and a lone hyphen as they are.
    EXPECT_EQ(classic_tag(brand), tag) << brand;
    EXPECT_EQ(make_tag(brand), tag) << brand;
  }
}

// The frequency is read in 64 bits on every host (this table runs under Wine too), saturating past them.
TEST(MakeTag, FrequenciesAreTheSameOnEveryHost) {
  // 2147483648 is 2^31 and 4294967296 is 2^32, values that a 32-bit long, as on Windows, cannot
  // hold. Anything past 2^63 - 1 stops at 9223372036854775807. An exponent is read, a minus sign
  // is kept, and a missing number counts as 0.
  const std::pair<std::string, const char*> cases[] = {
      {"Intel(R) CPU @ 2147483648MHz", "CPU_2147483648MHz"},
      {"Intel(R) CPU @ 4294967296MHz", "CPU_4294967296MHz"},
      {"Intel(R) CPU @ 99999999999999999999MHz", "CPU_9223372036854775807MHz"},
      {"Intel(R) CPU @ 1e30GHz", "CPU_9223372036854775807MHz"},
      {"Intel(R) CPU @ 2147483.648GHz", "CPU_2147483648MHz"},
      {"Intel(R) CPU @ -5MHz", "CPU_-5MHz"},
      {"Intel(R) CPU @ GHz", "CPU_0MHz"},
  };
  for (const auto& [brand, tag] : cases) EXPECT_EQ(make_tag(brand), tag) << brand;
}

TEST(MakeTag, HostileBrandsStaySafeAndShort) {
  const std::string cases[] = {
      "Intel(R) ../../etc/passwd CPU @ 3.00GHz",
      "Intel(R) C:\\Windows\\x CPU @ 3.00GHz",
      "Evil\" *?<>| \x01\x7f\xff CPU @ 3GHz",
      "a b c d e f g h i j k l m n o p q r s t u v w x",
      "Intel(R) AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA CPU @ 99999.9GHz",
      "AMD .hidden -x.. trailing. ",
  };
  // Only the file name check is applied to these rows, so a change to the wording of their tags
  // does not fail here. The exact replacements are pinned by the next table.
  for (const std::string& brand : cases) {
    const std::string tag = make_tag(brand);
    EXPECT_TRUE(safe_file_stem(tag)) << brand << " -> " << tag;
  }
}

// Only what a file name cannot hold changes; the rest of the rule's tag stays where it was.
TEST(MakeTag, UnsafeBytesAreReplacedAndTheRestKept) {
  // "A\x01" and "B\x7f" are split from what follows because B and C are hex digits and would
  // extend the escape. Each replaced byte gives one underscore: in "Caf__3000MHz" the first stands
  // for \xE9 and the second is the separator. A Windows device name before the dot gets a leading
  // underscore in either case, but CONSOLE is not one. The 60 letters and "_30" show the cut at 63
  // characters.
  const std::pair<std::string, const char*> cases[] = {
      {"Intel(R) ../../etc/passwd CPU @ 3.00GHz", "_._etc_passwd_3000MHz"},
      {"Intel(R) C:\\Windows\\x CPU @ 3.00GHz", "C__Windows_x_3000MHz"},
      {"Intel(R) a*b?c\"d<e>f|g CPU @ 3GHz", "a_b_c_d_e_f_g_3000MHz"},
      {"Intel(R) A\x01" "B\x7f" "C CPU @ 3GHz", "A_B_C_3000MHz"},
      {"Intel(R) Caf\xE9 CPU @ 3GHz", "Caf__3000MHz"},
      {"Intel(R) NUL.x CPU @ 3GHz", "_NUL.x_3000MHz"},
      {"Intel(R) com1.x CPU @ 3GHz", "_com1.x_3000MHz"},
      {"Intel(R) CONSOLE.x CPU @ 3GHz", "CONSOLE.x_3000MHz"},
      {"x " + std::string(60, 'A') + " CPU @ 3GHz", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA_30"},
      {"x A.......................................................... CPU @ 3GHz", "A._3000MHz"},
  };
  for (const auto& [brand, tag] : cases) EXPECT_EQ(make_tag(brand), tag) << brand;
}

TEST(MakeTag, PackageWithoutBrandIsNamedByVendorAndSignature) {
  CPU_PKG pkg;
  // "GenuineIntel", signature 0F29h (family 0Fh, model 2, stepping 9).
  pkg.set_table(CPU_PKG::Table::basic, {{2, 0x756e6547, 0x6c65746e, 0x49656e69}, {0xF29, 0, 0, 0}});
  // The family is printed as a hexadecimal digit, so 0Fh appears as f and not as 15.
  EXPECT_EQ(package_tag(pkg), "GenuineIntel_f_2_9");
  CPU_PKG bare;
  // With an empty vendor the tag falls back to CPU, and with no row for leaf 1 the signature
  // counts as zero.
  bare.set_table(CPU_PKG::Table::basic, {{0, 0, 0, 0}});
  EXPECT_EQ(package_tag(bare), "CPU_0_0_0");
  // The brand is 39 characters, so 40 bytes include its NUL. The tables set above remain, which
  // shows that a brand takes precedence over the signature.
  std::memcpy(pkg.name, "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", 40);
  EXPECT_EQ(package_tag(pkg), "Core_i7-4770_3400MHz");
}

}  // namespace
