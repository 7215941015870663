// Emulation headers from hand-built packages: the exact text, which blocks appear, the names and the
// brand in their safe forms, and which packages get a file.
#include "report/emulation_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/make_tag.h"
#include "base/text_file.h"
#include "tests/unit/host_files.h"

namespace {

std::vector<REG32> extended_with_brand(std::string_view brand) {
  std::vector<REG32> rows(5);
  rows[0].eax = 0x80000004;
  char bytes[48] = {};
  std::memcpy(bytes, brand.data(), std::min<std::size_t>(brand.size(), 48));
  std::memcpy(&rows[2], bytes, 48);
  return rows;
}

struct PackageShape {
  uint32_t cpuid_max = 14;
  std::string brand = "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz";
  uint32_t leaf1_eax = 0x000306C3;
  std::vector<DWORD> apic = {0, 1, 2, 3};
  std::vector<DWORD> x2apic = {0, 1, 2, 3};
};

// A package of two cores and four threads with a row or two in every table; row values are made up
// so that each register of each table is told apart.
std::unique_ptr<CPU_PKG> make_package(const PackageShape& shape = {}) {
  auto pkg = std::make_unique<CPU_PKG>();
  std::vector<REG32> basic(shape.cpuid_max);
  for (uint32_t n = 0; n < shape.cpuid_max; ++n) basic[n] = {0x100 + n, 0x200 + n, 0x300 + n, 0x400 + n};
  if (shape.cpuid_max > 0) basic[0] = {shape.cpuid_max - 1, 0x756e6547, 0x6c65746e, 0x49656e69};
  if (shape.cpuid_max > 1) basic[1].eax = shape.leaf1_eax;
  pkg->set_table(CPU_PKG::Table::basic, basic);
  pkg->set_table(CPU_PKG::Table::leaf2, {{0x76036301, 0x00f0b5ff, 0x00000000, 0x00c30000}});
  pkg->set_table(CPU_PKG::Table::leaf4, {{0x1c004121, 0x01c0003f, 0x0000003f, 0}, {0x1c004122, 0x01c0003f, 0x3f, 0}});
  if (shape.cpuid_max > 7) pkg->set_table(CPU_PKG::Table::leaf7, {{0, 0x27ab, 0, 0x9c000400}});
  if (shape.cpuid_max > 11)
    pkg->set_table(CPU_PKG::Table::leaf11, {{1, 2, 0x100, 0}, {4, 4, 0x201, 0}});
  if (shape.cpuid_max > 13) pkg->set_table(CPU_PKG::Table::leaf13, {{7, 0x340, 0x340, 0}, {1, 0, 0, 0}});
  pkg->set_table(CPU_PKG::Table::extended, extended_with_brand(shape.brand));
  pkg->set_name_from_extended();
  pkg->coreMax = 2;
  pkg->set_threads(std::vector<int>(shape.apic.size(), 0), std::vector<int>(shape.apic.size(), 0));
  pkg->set_ids(shape.apic, shape.x2apic);
  return pkg;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The line of `text` that starts with `prefix`, without its line end.
std::string line_starting(const std::string& text, std::string_view prefix) {
  const auto at = text.find(prefix);
  if (at == std::string::npos) return "<none>";
  return text.substr(at, text.find('\n', at) - at);
}

}  // namespace

// The whole text of a package that has every table, checked once against the header layout.
TEST(EmulationHeader, WholeTextOfAPackageWithEveryTable) {
  const auto pkg = make_package();
  EXPECT_EQ(print_emu(*pkg, package_tag(*pkg)),
            read_file(std::filesystem::path(LEAFSCOPE_TESTDATA) / "golden/emu_header_all_tables.h"));
}

TEST(EmulationHeader, BlocksFollowTheHighestBasicLeaf) {
  struct Case {
    uint32_t cpuid_max;
    bool leaf7, leaf11, leaf13;
  };
  const Case cases[] = {
      {7, false, false, false}, {8, true, false, false}, {11, true, false, false}, {12, true, true, false},
      {13, true, true, false},  {14, true, true, true},  {32, true, true, true},
  };
  for (const Case& c : cases) {
    PackageShape shape;
    shape.cpuid_max = c.cpuid_max;
    const std::string text = print_emu(*make_package(shape), "T");
    const bool seen[] = {has(text, "static REG32 r7[]"),
                         has(text, "static REG32 r11[]"),
                         has(text, "static DWORD x[]"),
                         has(text, "x2apic = new DWORD[threadMax];"),
                         has(text, "\t\tdelete []x2apic;\n"),
                         has(text, "static REG32 r13[]")};
    const bool wanted[] = {c.leaf7, c.leaf11, c.leaf11, c.leaf11, c.leaf11, c.leaf13};
    EXPECT_TRUE(std::equal(std::begin(seen), std::end(seen), std::begin(wanted))) << "cpuid_max " << c.cpuid_max;
  }
}

TEST(EmulationHeader, EmptyTablesKeepTheirOpeningAndClosing) {
  const auto pkg = make_package();
  pkg->set_table(CPU_PKG::Table::leaf2, {});
  pkg->set_table(CPU_PKG::Table::leaf4, {});
  const std::string text = print_emu(*pkg, "T");
  EXPECT_TRUE(has(text, "\t\tstatic REG32 r2[] = {\n\t\t};\n\t\tcpuid2_tbl = r2;\n"));
  EXPECT_TRUE(has(text, "\t\tstatic REG32 r4[] = {\n\t\t};\n\t\tcpuid4_tbl = r4;\n"));
}

TEST(EmulationHeader, IdArrays) {
  struct Case {
    std::vector<DWORD> apic, x2apic;
    std::string a, x;
  };
  const Case cases[] = {
      {{5}, {5}, "\t\tstatic DWORD a[] = {\n\t\t\t5\n\t\t};", "\t\tstatic DWORD x[] = { 5\n\t\t};"},
      {{0, 1, 6, 7}, {0, 1, 6, 7}, "\t\tstatic DWORD a[] = {\n\t\t\t0,1,6,7\n\t\t};",
       "\t\tstatic DWORD x[] = { 0,1,6,7\n\t\t};"},
      // x2APIC ids of 80000000h and more initialise DWORD arrays, so they must not print negative.
      {{255, 0}, {0x80000000, 0xFFFFFFFF}, "\t\tstatic DWORD a[] = {\n\t\t\t255,0\n\t\t};",
       "\t\tstatic DWORD x[] = { 2147483648,4294967295\n\t\t};"},
  };
  for (const Case& c : cases) {
    PackageShape shape;
    shape.apic = c.apic;
    shape.x2apic = c.x2apic;
    const std::string text = print_emu(*make_package(shape), "T");
    EXPECT_TRUE(has(text, c.a)) << c.a;
    EXPECT_TRUE(has(text, c.x)) << c.x;
  }
}

TEST(EmulationHeader, StructureNameIsAnIdentifierMadeFromTheTag) {
  const std::pair<std::string, std::string> cases[] = {
      {"Core_i7-4770_3400MHz", "CORE_I7_4770_3400MHZ"},
      {"Xeon_E5-2670_0_2600MHz", "XEON_E5_2670_0_2600MHZ"},
      {"abc-12_3.0x", "ABC_12_3_0X"},  // "." cannot stand in an identifier
      {"4770K_3500MHz", "CPU_4770K_3500MHZ"},  // no leading "_": global names with one are reserved
      {"Ryzen+9", "RYZEN_9"},
      {"Gen_Intel(R)_Core(TM)_i7-11700KF_3600MHz", "GEN_INTEL_R_CORE_TM_I7_11700KF_3600MHZ"},  // no "__"
      {"(R)_Core(TM)", "R_CORE_TM"},
      {"", "CPU"},
  };
  for (const auto& [tag, stem] : cases) {
    const std::string text = print_emu(*make_package(), tag);
    EXPECT_EQ(line_starting(text, "struct "),
              "struct " + stem + "_CPU : public CPU_PKG{ // Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz");
    EXPECT_TRUE(has(text, "\t" + stem + "_CPU() : CPU_PKG(){\n"));
    EXPECT_TRUE(has(text, "\t~" + stem + "_CPU(){\n"));
    EXPECT_TRUE(has(text, "\ttypedef " + stem + "_CPU CPU_EMU_CLASS;\n"));
  }
}

TEST(EmulationHeader, BrandIsALiteralAndACommentThatCannotEscape) {
  struct Case {
    std::string brand, define, comment;
  };
  const Case cases[] = {
      {"Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", "\t#define CPU_EMU \"Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz\"",
       "// Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz"},
      {"     Intel(R) Pentium(R) 4 CPU 2.80GHz", "\t#define CPU_EMU \"     Intel(R) Pentium(R) 4 CPU 2.80GHz\"",
       "//      Intel(R) Pentium(R) 4 CPU 2.80GHz"},
      {"", "\t#define CPU_EMU \"\"", "// "},
      {"Evil\" CPU\n#include <x> @ 3.0GHz", "\t#define CPU_EMU \"Evil\\\" CPU\\012#include <x> @ 3.0GHz\"",
       "// Evil\" CPU #include <x> @ 3.0GHz"},
      // An octal escape has three digits, so the digit after it stays a character of its own.
      {"A\x01" "7\tB\r\n", "\t#define CPU_EMU \"A\\0017\\011B\\015\\012\"", "// A 7 B  "},
      {"back\\slash\\", "\t#define CPU_EMU \"back\\\\slash\\\\\"", "// back\\slash\\."},
      {"trailing\\   ", "\t#define CPU_EMU \"trailing\\\\   \"", "// trailing\\   ."},
      {"what?\?/", "\t#define CPU_EMU \"what?\\?/\"", "// what?\?/."},
      {"caf\xE9", "\t#define CPU_EMU \"caf\\351\"", "// caf\xEF\x9F\xA9"},  // the byte as U+F7E9
  };
  for (const Case& c : cases) {
    PackageShape shape;
    shape.brand = c.brand;
    const std::string text = print_emu(*make_package(shape), "T");
    EXPECT_EQ(line_starting(text, "\t#define CPU_EMU"), c.define);
    EXPECT_EQ(text.substr(text.find("//"), text.find('\n', text.find("//")) - text.find("//")), c.comment);
  }
}

TEST(EmulationHeader, FortyEightBrandBytesWithoutANul) {
  PackageShape shape;
  shape.brand = std::string(47, 'x') + "\\";
  const std::string text = print_emu(*make_package(shape), "T");
  EXPECT_EQ(line_starting(text, "\t#define CPU_EMU"), "\t#define CPU_EMU \"" + std::string(47, 'x') + "\\\\\"");
}

// Leaves 80000002h to 80000004h missing: nothing may point past the end of the extended table.
TEST(EmulationHeader, ShortExtendedTableGivesAnEmptyName) {
  for (uint32_t rows : {0u, 1u, 4u}) {
    const auto pkg = make_package();
    std::vector<REG32> extended(rows);
    if (rows > 0) extended[0].eax = 0x80000000 + rows - 1;
    pkg->set_table(CPU_PKG::Table::extended, extended);
    pkg->set_name_from_extended();
    const std::string text = print_emu(*pkg, "T");
    EXPECT_FALSE(has(text, "&r8[2]")) << rows;
    EXPECT_TRUE(has(text, "\t\tcpunameA = nullptr;\n\t\tfor (n = 0; n < 48; n++)\n\t\t\tname[n] = 0;\n\t\tcache_set();\n"))
        << rows;
  }
}

class WriteEmu : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("write_emu_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes the headers of a machine whose packages have these shapes; returns the names written.
  std::vector<std::string> write(const std::vector<PackageShape>& shapes) {
    sys_.pkg.clear();
    for (const PackageShape& s : shapes) sys_.pkg.push_back(make_package(s));
    sys_.pkgMax = static_cast<uint32_t>(shapes.size());
    OutputFiles files(dir_, Encoding::mbcs, host_files());
    write_emu(sys_, files, package_tag);
    EXPECT_TRUE(files.failures().empty());
    std::vector<std::string> names;
    for (const std::string& path : files.written()) names.push_back(std::filesystem::path(path).filename().string());
    return names;
  }

  std::filesystem::path dir_;
  CPU_SYS sys_;
};

TEST_F(WriteEmu, NeighbourRule) {
  PackageShape a, a_other_ids, b, stepping;
  a_other_ids.apic = {8, 9, 10, 11};
  b.brand = "Intel(R) Xeon(R) CPU E5-2670 0 @ 2.60GHz";
  stepping.leaf1_eax = a.leaf1_eax + 1;
  struct Case {
    std::vector<PackageShape> shapes;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{a, a_other_ids, b}, {"Core_i7-4770_3400MHz_emu.h", "Xeon_E5-2670_0_2600MHz_emu.h"}},
      {{a, b, a_other_ids},
       {"Core_i7-4770_3400MHz_emu.h", "Xeon_E5-2670_0_2600MHz_emu.h", "Core_i7-4770_3400MHz_emu.h"}},
      {{a, stepping}, {"Core_i7-4770_3400MHz_emu.h", "Core_i7-4770_3400MHz_emu.h"}},
  };
  for (const Case& c : cases) EXPECT_EQ(write(c.shapes), c.files);
}

// In A, B, A the file of A is the third package's, with its own ids; in A, A it is the first's.
TEST_F(WriteEmu, FileHoldsTheLastWrittenPackage) {
  PackageShape a, a_other_ids, b;
  a_other_ids.apic = {8, 9, 10, 11};
  b.brand = "Intel(R) Xeon(R) CPU E5-2670 0 @ 2.60GHz";
  const auto a_file = dir_ / "Core_i7-4770_3400MHz_emu.h";

  write({a, b, a_other_ids});
  EXPECT_TRUE(has(read_file(a_file), "\t\t\t8,9,10,11\r\n"));
  write({a, a_other_ids});
  EXPECT_TRUE(has(read_file(a_file), "\t\t\t0,1,2,3\r\n"));
}

// A first package without leaf 1 or brand still gets its file: there is no package before it.
TEST_F(WriteEmu, FirstPackageIsAlwaysWritten) {
  PackageShape blank;
  blank.cpuid_max = 1;
  blank.brand = "";
  const auto names = write({blank, blank});
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], package_tag(*sys_.pkg[0]) + "_emu.h");
}

// The file is the text in the run's encoding: CR LF, and FF FE first in the wide build.
TEST_F(WriteEmu, FileIsTheTextInTheRunsEncoding) {
  write({PackageShape{}});
  const std::string bytes = read_file(dir_ / "Core_i7-4770_3400MHz_emu.h");
  EXPECT_EQ(bytes.substr(0, 17), "#ifndef CPU_EMU\r\n");
  EXPECT_EQ(bytes, file_bytes(print_emu(*sys_.pkg[0], "Core_i7-4770_3400MHz"), Encoding::mbcs, host_files()));

  sys_.pkgMax = 1;
  OutputFiles wide(dir_, Encoding::wide, host_files());
  write_emu(sys_, wide, package_tag);
  EXPECT_EQ(read_file(dir_ / "Core_i7-4770_3400MHz_emu.h").substr(0, 4), std::string("\xFF\xFE#\0", 4));
}
