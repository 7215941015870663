// The recording readers: what each dump form means, what is refused and how it is said, and the
// recorded machines kept in two forms (the original dump and the `cpuid -r` form converted from it)
// read back the same.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "recording/recorded_machine.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(LEAFSCOPE_TESTDATA) / "fixtures";

// Named after the running test and the moment it made the folder: ctest runs the tests as processes
// side by side (and other checkouts run them too), and two of them unpack archives of the same name.
// The folders made, removed when the test program ends.
std::vector<fs::path>& scratch_folders() {
  static struct Folders {
    std::vector<fs::path> made;
    ~Folders() {
      for (const fs::path& dir : made) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
      }
    }
  } folders;
  return folders.made;
}

fs::path temp_dir(const std::string& name) {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string stamp = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const fs::path dir = fs::temp_directory_path() / ("leafscope-reader-" + test + "-" + stamp + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  scratch_folders().push_back(dir);
  return dir;
}

// What a processor answers, with an all-zero row the same as an absent one (the machine answers zeros
// for what the recording lacks).
std::vector<RecordedRows> answers(const RecordedMachine& m) {
  std::vector<RecordedRows> out;
  for (unsigned p = 0; p < m.processor_count(); ++p) {
    RecordedRows& rows = out.emplace_back();
    for (const RecordedRow& r : m.rows(p))
      if (!(r.regs == REG32{})) rows.push_back(r);
  }
  return out;
}

std::string describe(const std::vector<RecordedRows>& a, const std::vector<RecordedRows>& b) {
  if (a.size() != b.size()) return std::to_string(a.size()) + " processors against " + std::to_string(b.size());
  for (std::size_t p = 0; p < a.size(); ++p) {
    for (std::size_t i = 0; i < std::max(a[p].size(), b[p].size()); ++i) {
      if (i < a[p].size() && i < b[p].size() && a[p][i] == b[p][i]) continue;
      std::ostringstream s;
      s << "processor " << p << ", row " << i << ": ";
      if (i < a[p].size()) s << std::hex << a[p][i].leaf << "/" << a[p][i].sub << " ";
      s << "against ";
      if (i < b[p].size()) s << std::hex << b[p][i].leaf << "/" << b[p][i].sub;
      return s.str();
    }
  }
  return "equal";
}

std::string row(uint32_t leaf, uint32_t sub, uint32_t eax) {
  char text[96];
  std::snprintf(text, sizeof text, "   0x%08x 0x%02x: eax=0x%08x ebx=0x0 ecx=0x0 edx=0x0", leaf, sub, eax);
  return text;
}

// Each case fails the reader that took any text after "CPU n:", any number, lines only at LF, NUL as
// the end of a line, a file of any size, a directory as an empty file and an empty path as no path.
TEST(RecordingReader, RefusesWhatIsNoRecordingNamingFileAndLine) {
  const std::string two = "CPU 0:@" + row(0, 0, 0xd) + "@CPU 1:@" + row(0, 0, 0xd) + "@";
  const auto ends = [&](const std::string& end) {
    std::string text;
    for (const char c : two) c == '@' ? text += end : text += c;
    return text;
  };
  std::string many_blocks;
  for (std::size_t i = 0; i <= kRecordingProcessorLimit; ++i) many_blocks += "CPU:\n" + row(0, 0, 0xd) + "\n";
  const fs::path dir = temp_dir("empty-folder");
  // A tool's dump grown past the bound with lines of free text.
  std::string big = "CPUID 00000000: 00000001-00000000-00000000-00000000\n";
  long big_line = 1;
  for (big.reserve(kRecordingByteLimit + 8192); big.size() <= kRecordingByteLimit; ++big_line)
    big += std::string(4000, 'x') + "\n";
  const std::string past_bound = "t:" + std::to_string(big_line) + ": 記録が大きすぎます（256 MiB まで）";

  struct Case {
    const char* name;
    std::function<RecordedMachine()> read;
    const char* refusal;  // nullptr: read as two processors that answer leaf 0
  };
  const auto text = [](std::string t) { return [t = std::move(t)] { return RecordedMachine::parse(t, "t"); }; };
  const Case cases[] = {
      {"CR line ends", text(ends("\r")), nullptr},
      {"CR LF line ends", text(ends("\r\n")), nullptr},
      {"spaces after the colon and the rows", text(ends("   \n")), nullptr},
      {"text after the colon", text("CPU 0: 1\n" + row(0, 0, 0xd) + "\n"), "t:1: 「CPU n:」のコロンの後に空白以外の文字"},
      {"a tab after the colon", text("CPU 0:\t\n"), "t:1: 「CPU n:」のコロンの後に空白以外の文字"},
      {"a number past 32 bits", text("CPU 4294967295:\n"), "t:1: プロセッサ番号が 0 から 65535 までの 10 進数ではありません"},
      {"a negative number", text("CPU -1:\n"), "t:1: プロセッサ番号が"},
      {"twenty digits", text("CPU 12345678901234567890:\n"), "t:1: プロセッサ番号が"},
      {"a 10 MB number", text("CPU " + std::string(10 << 20, '7') + ":\n"), "t:1: 行が長すぎます（4096 バイトまで）"},
      {"a repeated processor", text(ends("\n").replace(ends("\n").find("CPU 1"), 5, "CPU 0")),
       "t:3: プロセッサ 0 の見出しが 2 度目です（最初は 1 行目）"},
      {"a header with no rows", text("CPU 0:\nCPU 1:\n" + row(0, 0, 0xd) + "\n"), "t:1: プロセッサ 0 の見出しの後にレジスタの行がありません"},
      {"NUL starting a line", text("CPU 0:\n" + std::string(1, '\0') + row(0, 0, 0xd) + "\n"),
       "t:2: テキストではないバイト 0x00 があります"},
      {"NUL inside a line", text("CPU 0:\n" + row(0, 0, 0xd) + std::string(1, '\0') + "junk\n"), "t:2: テキストではないバイト 0x00"},
      {"binary garbage", text("CPU 0:\n\x01\x9c\xff\n"), "t:2: テキストではないバイト 0x01"},
      {"UTF-16", text("\xff\xfe" "C\0P\0U\0"), "t:1: UTF-16 で書かれています"},
      {"past 256 MiB", text(std::move(big)), past_bound.c_str()},
      {"past 65,536 processors", text(many_blocks), "t:131073: プロセッサが多すぎます（65,536 個まで）"},
      {"a directory", [&] { return RecordedMachine::load(dir.string()); }, ": ディレクトリです（hwloc-gather-cpuid のフォルダーなら pu0"},
      {"an empty path", [] { return RecordedMachine::load(""); }, "記録を読み取れません: ファイル名が空です"},
      {"a file that is none of the forms", text("\nhello\nworld\n"), "t:2: 記録の形式が分かりません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      RecordedMachine m = c.read();
      if (c.refusal != nullptr) {
        ADD_FAILURE() << "accepted";
        continue;
      }
      ASSERT_EQ(m.processor_count(), 2u);
      EXPECT_EQ(m.answer(0, 0, 0).eax, 0xdu);
      EXPECT_EQ(m.answer(1, 0, 0).eax, 0xdu);
    } catch (const RecordingError& e) {
      if (c.refusal == nullptr) {
        ADD_FAILURE() << e.what();
        continue;
      }
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("記録を", 0), 0u) << what;
      EXPECT_NE(what.find(c.refusal), std::string::npos) << what;
    }
  }
}

struct FormCase {
  const char* name;
  std::string text;
  std::vector<RecordedRows> rows;  // every non-zero answer of every processor
};

REG32 regs(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0) { return {eax, ebx, ecx, edx}; }

std::string libcpuid_block(uint32_t max_basic, const std::string& extra) {
  std::string out;
  char line[96];
  for (int i = 0; i < 32; ++i) {
    // Past the highest leaf, processors repeat what the highest one says: not leaves of their own.
    std::snprintf(line, sizeof line, "basic_cpuid[%d]=%08x 00000000 00000000 %08x\n", i, i == 0 ? max_basic : 0x11u, i);
    out += line;
  }
  for (int i = 0; i < 32; ++i) {
    std::snprintf(line, sizeof line, "ext_cpuid[%d]=%08x 00000000 00000000 00000000\n", i, i == 0 ? 0x80000001u : 0x22u);
    out += line;
  }
  return out + extra;
}

TEST(RecordingReader, ReadsEveryDumpFormAsItsWritingToolMeansIt) {
  const FormCase cases[] = {
      {"a tool's text dump: headings and decoded text beside the rows (in UTF-8 or a code page), "
       "sub-leaves stated or implicit, a block the tool left empty, libcpuid's expected values after the dashes",
       "CPUID Manufacturer: GenuineIntel\n"
       "Processor: Intel\xc2\xae Core\xe2\x84\xa2 i7 \x81\x40\n"
       "------[ Versions ]------\n"
       "------[ Logical CPU #0 ]------\n"
       "CPUID 00000000: 00000004-756E6547-6C65746E-49656E69 [GenuineIntel]\n"
       "CPUID 00000004: 00000121-01C0003F-0000003F-00000001\n"
       "CPUID 00000004: 00000122-01C0003F-0000003F-00000001\n"
       "CPUID 00000004: 00000143-0040003F-00000FFF-00000001 [SL 05] [L2U: 4 MB]\n"
       "CPUID 00000004: 00000000-00000000-00000000-00000000\n"
       "------[ Logical CPU #1 ]------\n"
       "------[ Logical CPU #2 Virtual ]------\n"
       "CPUID 00000000: 00000004-756E6547-6C65746E-49656E69\n"
       "--------------------------------------------------------------------------------\n"
       "x86\n\x01 not read\n",
       {{{0, 0, regs(4, 0x756E6547, 0x6C65746E, 0x49656E69)},
         {4, 0, regs(0x121, 0x01C0003F, 0x3F, 1)},
         {4, 1, regs(0x122, 0x01C0003F, 0x3F, 1)},
         {4, 5, regs(0x143, 0x0040003F, 0xFFF, 1)}},
        {{0, 0, regs(4, 0x756E6547, 0x6C65746E, 0x49656E69)}}}},
      {"numbered from one, a tab or no colon after the leaf, hexadecimal in either case",
       "CPUID Registers (CPU #1):\n"
       "CPUID 00000000  \t00000001-68747541-444D4163-69746E65\n"
       "CPUID Registers (CPU #2 Virtual):\n"
       "CPUID 80000000 80000000-00000000-00000000-0000abcd\n",
       {{{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}}, {{0x80000000, 0, regs(0x80000000, 0, 0, 0xABCD)}}}},
      {"affinity-mask headings",
       "CPU#000 AffMask: 0x0000000000000001\nCPUID 00000001: 00000001-00000002-00000003-00000004\n"
       "CPU#001 AffMask: 0x00000000:00000002\nCPUID 00000001: 00000005-00000006-00000007-00000008\n",
       {{{1, 0, regs(1, 2, 3, 4)}}, {{1, 0, regs(5, 6, 7, 8)}}}},
      {"one processor without a heading; leaf 0Dh's rows name their state components",
       "CPUID 0000000D: 00000007-00000340-000003C0-40000000\n"
       "CPUID 0000000D: 00000100-00000240-00000000-00000000\n"
       "CPUID 00000007: 00000000-00000001-00000000-00000000\n",
       {{{7, 0, regs(0, 1)}, {0xD, 0, regs(7, 0x340, 0x3C0, 0x40000000)}, {0xD, 2, regs(0x100, 0x240)}}}},
      {"leaf 0Dh with sub-leaf 1",
       "CPUID 0000000D: 00000207-00000340-00000988-00000000\n"
       "CPUID 0000000D: 0000000F-00000350-00001800-00000000\n"
       "CPUID 0000000D: 00000100-00000240-00000000-00000000\n",
       {{{0xD, 0, regs(0x207, 0x340, 0x988)}, {0xD, 1, regs(0xF, 0x350, 0x1800)}, {0xD, 2, regs(0x100, 0x240)}}}},
      {"a full report: sections of other things before and between the blocks, a \"CPU \" line before any row, "
       "the tool's other lines inside a block",
       "------[ Versions ]------\n\nProgram Version    : 1.0.0\n\n"
       "------[ CPU Info ]------\n\nCPU Type           : AMD Athlon 64 X2 Dual Core Processor 4800+\n"
       "CPU Clock          : 2500 MHz\n\n"
       "------[ Motherboard Info ]------\n\nMotherboard ID     : 0401\n\n"
       "------[ All CPUs ]------\n\nCPU Count          : 2\n\n"
       "------[ MSR Registers ]------\n\nMSR 0000001B: 0000-0000-FEE0-0900\n\n"
       "------[ OC MailBox ]------\n\n"
       "------[ APIC Base at FEE00000 ]------\n\nAPIC 0020: 0000-0000\n\n"
       "------[ CPUID Registers / Logical CPU #0 ]------\n\nallcpu: Valid\n"
       "CPUID 00000000: 00000001-68747541-444D4163-69746E65 [AuthenticAMD]\n"
       "CPUID 00000001: 00040FB2-00020800-00000001-178BFBFF\n"
       "MSR 0000001B: 0000-0000-FEE0-0900\n\n"
       "------[ MSR Registers / Logical CPU #0 ]------\n\nMSR 00000010: 0000-0000-0000-0001\n\n"
       "------[ CPUID Registers / Logical CPU #1 ]------\n\n"
       "CPUID 00000000: 00000001-68747541-444D4163-69746E65 [AuthenticAMD]\n"
       "CPUID 00000001: 00040FB2-01020800-00000001-178BFBFF\n\n"
       "------[ MSR Registers / Logical CPU #1 ]------\n\nMSR 0000001B: 0000-0000-FEE0-0800\n",
       {{{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}, {1, 0, regs(0x40FB2, 0x20800, 1, 0x178BFBFF)}},
        {{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}, {1, 0, regs(0x40FB2, 0x1020800, 1, 0x178BFBFF)}}}},
      {"several processors without headings, each starting again at leaf 0, any separator after the leaf",
       "CPUID 00000000: 00000001-68747541-444D4163-69746E65\nCPUID 00000001: 00000F48-00000800-00000000-178BFBFF\n\n"
       "CPUID 00000000  \t00000001-68747541-444D4163-69746E65\nCPUID 00000001  \t00000F48-01000800-00000000-178BFBFF\n"
       "CPUID 00000000  00000001-68747541-444D4163-69746E65\nCPUID 00000001  00000F48-02000800-00000000-178BFBFF\n\n"
       "CPUID 00000000 00000001-68747541-444D4163-69746E65\nCPUID 00000001 00000F48-03000800-00000000-178BFBFF\n",
       {{{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}, {1, 0, regs(0xF48, 0x800, 0, 0x178BFBFF)}},
        {{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}, {1, 0, regs(0xF48, 0x1000800, 0, 0x178BFBFF)}},
        {{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}, {1, 0, regs(0xF48, 0x2000800, 0, 0x178BFBFF)}},
        {{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}, {1, 0, regs(0xF48, 0x3000800, 0, 0x178BFBFF)}}}},
      {"registers apart by blanks, a blank before the colon",
       "CPUID 00000000: 00000001 68747541 444D4163 69746E65\n"
       "CPUID 00000001 : 00000F48  00000800\t00000000 178BFBFF [SL 00]\n"
       "CPUID 80000000 :80000008-00000000-00000000-00000000\n",
       {{{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}, {1, 0, regs(0xF48, 0x800, 0, 0x178BFBFF)},
         {0x80000000, 0, regs(0x80000008)}}}},
      {"affinity masks with a capital X, in groups split by colons",
       "CPU#000 AffMask: 0X0000000000000001:0000000000000000\nCPUID 00000001: 00000001-00000002-00000003-00000004\n"
       "CPU#001 AffMask: 0X0000000000000002:0000000000000000\nCPUID 00000001: 00000005-00000006-00000007-00000008\n",
       {{{1, 0, regs(1, 2, 3, 4)}}, {{1, 0, regs(5, 6, 7, 8)}}}},
      {"libcpuid's raw form: leaves up to the highest, the sub-leaf arrays",
       libcpuid_block(4, "intel_fn4[0]=00000121 00000000 00000000 00000000\nintel_fn4[1]=00000122 0 0 0\n"
                         "intel_fn11[0]=00000001 00000002 00000100 00000000\n"),
       {{{0, 0, regs(4, 0, 0, 0)}, {1, 0, regs(0x11, 0, 0, 1)}, {2, 0, regs(0x11, 0, 0, 2)}, {3, 0, regs(0x11, 0, 0, 3)},
         {4, 0, regs(0x121)}, {4, 1, regs(0x122)},
         {0x80000000, 0, regs(0x80000001)}, {0x80000001, 0, regs(0x22)}}}},
      {"libcpuid's raw form of several processors",
       "_________________ Logical CPU #0 _________________\n" + libcpuid_block(0, "") +
           "_________________ Logical CPU #1 _________________\n" + libcpuid_block(1, "") +
           "--------------------------------------------------------------------------------\n1\n",
       {{{0x80000000, 0, regs(0x80000001)}, {0x80000001, 0, regs(0x22)}},
        {{0, 0, regs(1)}, {1, 0, regs(0x11, 0, 0, 1)}, {0x80000000, 0, regs(0x80000001)}, {0x80000001, 0, regs(0x22)}}}},
      {"one file of an hwloc-gather folder: sub-leaves where the mask says ECX matters",
       "# mask e[abcd]x => e[abcd]x\n1 0 0 0 0 => b 756e6547 6c65746e 49656e69\n"
       "5 4 0 1 0 => 1c004122 c0003f 7f 0\n1 6 0 9 0 => 3 2 1 0\n",
       {{{0, 0, regs(0xB, 0x756E6547, 0x6C65746E, 0x49656E69)}, {4, 1, regs(0x1C004122, 0xC0003F, 0x7F)},
         {6, 0, regs(3, 2, 1)}}}},
      {"x86info -r: the tool's other lines skipped, sub-leaves past 0 stated, processors under headings "
       "numbered from one or starting again at leaf 0",
       "x86info v1.31pre\nFound 3 CPUs\n----\nCPU #1\n"
       "eax in: 0x00000000, eax = 00000004 ebx = 756e6547 ecx = 6c65746e edx = 49656e69\n"
       "eax in: 0x00000004, eax = 1c004121 ebx = 01c0003f ecx = 0000003f edx = 00000000\n"
       "eax in: 0x00000004, ecx in: 0x1, eax = 1c004122 ebx = 01c0003f ecx = 0000003f edx = 00000000\n\n"
       "Family: 6 Model: 158\nCPU #2\n"
       "eax in: 0x00000000, eax = 00000004 ebx = 756e6547 ecx = 6c65746e edx = 49656e69\n"
       "eax in: 0x00000000, eax = 00000001 ebx = 68747541 ecx = 444d4163 edx = 69746e65\n",
       {{{0, 0, regs(4, 0x756E6547, 0x6C65746E, 0x49656E69)}, {4, 0, regs(0x1C004121, 0x01C0003F, 0x3F)},
         {4, 1, regs(0x1C004122, 0x01C0003F, 0x3F)}},
        {{0, 0, regs(4, 0x756E6547, 0x6C65746E, 0x49656E69)}},
        {{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}}}},
      {"VirtualBox's dump: the guest's lines, behind time stamps, among the log's other lines (one with an "
       "arrow, as an hwloc row has it)",
       "00:00:01.202204 VMMDev: Guest Additions capability report: (0x0 => 0x5) seamless: no\n"
       "00:00:01.203661 CPUM: Logical host processors: 4 present\n"
       "00:00:01.203941          Raw Standard CPUID Leaves\n"
       "00:00:01.203942      Leaf/sub-leaf  eax      ebx      ecx      edx\n"
       "00:00:01.203942 Gst: 00000000/0000  00000007 756e6547 6c65746e 49656e69\n"
       "00:00:01.203943 Hst:                0000000d 756e6547 6c65746e 49656e69\n"
       "00:00:01.203944 Gst: 00000004/0001  00000122 01c0003f 0000003f 00000001\n"
       "00:00:01.203945 Hst: 00000015/0000  00000002 000000c0 00000000 00000000\n"
       "00:00:01.203946                                Name: GenuineIntel\n"
       "Gst: 40000000/0000  40000001 786f4256 786f4256 786f4256\n",
       {{{0, 0, regs(7, 0x756E6547, 0x6C65746E, 0x49656E69)}, {4, 1, regs(0x122, 0x01C0003F, 0x3F, 1)},
         {0x40000000, 0, regs(0x40000001, 0x786F4256, 0x786F4256, 0x786F4256)}}}},
      {"VMware's log: the guest's lines behind either kind of date, sub-leaves in hex",
       "Nov  2 09:14:04.214: vmx| CPUID[0] level 00000000, 0: 0x0000000d 0x756e6547 0x6c65746e 0x49656e69\n"
       "Nov  2 09:14:04.215: vmx| hostCPUID vendor: GenuineIntel\n"
       "Nov  2 09:14:04.215: vmx| hostCPUID level 00000000, 0: 0x0000000d 0x756e6547 0x6c65746e 0x49656e69\n"
       "Nov  2 09:14:05.044: vmx| guestCPUID   name: Intel(R) Core(TM)2 Quad CPU    Q9450  @ 2.66GHz\n"
       "Nov  2 09:14:05.045: vmx| guestCPUID level 00000000, 0: 0x0000000d 0x756e6547 0x6c65746e 0x49656e69\n"
       "2026-11-02T09:14:03.416+01:00| vmx| I125: guestCPUID level 0000000d, 2e: 0x00000001 0x00000002 "
       "0x00000003 0x00000004\n"
       "2026-11-02T09:14:05.100+01:00| vmx| I005: guest vs. host CPUID       level eaxIn, ecxIn:        eax\n"
       "2026-11-02T09:14:05.100+01:00| vmx| I005: guest vs. host CPUID guest level 00000001,  0: 0x00010677 "
       "0x00010800 0x80082201 0x178bfbff\n"
       "2026-11-02T09:14:05.100+01:00| vmx| I005: guest vs. host CPUID *host level 00000001,  0: 0x00010677 "
       "0x01040800 0x0008e3fd 0xbfebfbff\n",
       {{{0, 0, regs(0xD, 0x756E6547, 0x6C65746E, 0x49656E69)}, {1, 0, regs(0x10677, 0x10800, 0x80082201, 0x178BFBFF)},
         {0xD, 0x2E, regs(1, 2, 3, 4)}}}},
      {"pasted: quote marks of any depth and an indent before every form's lines",
       "> CPU 0:\n>    " + row(0, 0, 1).substr(3) + "\n> > CPU 1:\n>>" + row(0, 0, 2) + "\n    CPU 2:\n    " + row(0, 0, 3) +
           "\n",
       {{{0, 0, regs(1)}}, {{0, 0, regs(2)}}, {{0, 0, regs(3)}}}},
      {"pasted: rows wrapped where a blank stood, in each form",
       "> CPUID 00000000:\n> 00000001-68747541-444D4163-69746E65\n"
       "> CPUID 00000001: 00000F48 00000800\n> 00000000 178BFBFF [SL 00]\n",
       {{{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}, {1, 0, regs(0xF48, 0x800, 0, 0x178BFBFF)}}}},
      {"pasted: a cpuid -r row wrapped twice",
       "CPU 0:\n   0x00000001 0x00: eax=0x00000001\n ebx=0x00000002 ecx=0x00000003\nedx=0x00000004\n",
       {{{1, 0, regs(1, 2, 3, 4)}}}},
      {"pasted: libcpuid's entry wrapped", "> basic_cpuid[0]=00000000 756e6547\n> 6c65746e 49656e69\n" +
           libcpuid_block(0, "").substr(libcpuid_block(0, "").find('\n') + 1),
       {{{0, 0, regs(0, 0x756E6547, 0x6C65746E, 0x49656E69)}, {0x80000000, 0, regs(0x80000001)}, {0x80000001, 0, regs(0x22)}}}},
      {"pasted: x86info wrapped after \"edx =\" and inside a row, VirtualBox and VMware wrapped",
       "> eax in: 0x00000000, eax = 00000001 ebx = 68747541 ecx = 444d4163 edx =\n> 69746e65\n"
       "> eax in: 0x80000000, eax = 80000008 ebx = 68747541\n> ecx = 444d4163 edx = 69746e65\n",
       {{{0, 0, regs(1, 0x68747541, 0x444D4163, 0x69746E65)}, {0x80000000, 0, regs(0x80000008, 0x68747541, 0x444D4163, 0x69746E65)}}}},
      {"pasted: VirtualBox's and VMware's rows wrapped",
       "  00:00:01.204118 Gst: 00000000/0000  0000000a 756e6547\n  6c65746e 49656e69\n"
       "  00:00:01.204119 Hst:                0000000a 756e6547 6c65746e\n  49656e69\n"
       "  00:00:01.204120 Gst: 00000001/0000  00010677 00010800 80082201 178bfbff\n",
       {{{0, 0, regs(0xA, 0x756E6547, 0x6C65746E, 0x49656E69)}, {1, 0, regs(0x10677, 0x10800, 0x80082201, 0x178BFBFF)}}}},
      {"pasted: VMware's rows wrapped",
       "> Nov  2 09:14:05.045: vmx| guestCPUID level 00000000, 0: 0x0000000d 0x756e6547\n> 0x6c65746e 0x49656e69\n",
       {{{0, 0, regs(0xD, 0x756E6547, 0x6C65746E, 0x49656E69)}}}},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const RecordedMachine m = RecordedMachine::parse(c.text, "t");
      EXPECT_EQ(answers(m), c.rows) << describe(answers(m), c.rows);
    } catch (const RecordingError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// `text` up to `marker` and `more` bytes past it.
std::string cut(const std::string& text, const std::string& marker, std::size_t more) {
  return text.substr(0, text.find(marker) + more);
}

TEST(RecordingReader, RefusesCutOffAndUnknownDumpsNamingTheLine) {
  const std::pair<std::string, const char*> cases[] = {
      {"------[ Logical CPU #0 ]------\nCPUID 00000000: 00000004-756E6547-6C65\n", "t:2: CPUID の行が途中で切れているか"},
      {"CPUID 0000000\n", "t:1: CPUID の行が途中で切れているか"},
      {"CPUID 00000004: 00000121-01C0003F-0000003F-00000001junk\n", "t:1: CPUID の行が"},
      {"CPUID 00000004: 00000121-01C0003F-0000003F-00000001 [SL 0\n", "t:1: サブリーフの印「[SL nn]」が読めません"},
      {"------[ Logical CPU #x ]------\n", "t:1: ブロックの見出しが読めません"},
      {"------[ Logical CPU #0 ]------\nCPUID 00000000: 00000001-0-0-0\n", "t:2: CPUID の行が"},
      {"------[ Logical CPU #0 ]------\n------[ Logical CPU #0 ]------\n", "t:2: プロセッサ 0 の見出しが 2 度目です"},
      {"CPUID 0000000D: 00000003-00000240-00000240-00000000\nCPUID 0000000D: 00000100-00000240-00000000-00000000\n",
       "t:2: リーフ 0Dh のこの行がどの状態成分のものか決められません"},
      {"CPUID 00000001: 00000001-00000002-00000003-00000004\nCPU#000 AffMask: 0x1\n", "t:2: 見出しのないレジスタの行の後に"},
      {"------[ CPUID Registers / Logical CPU #0 ]------\nCPUID 00000000: 00000001-68747541-444D4163-69746E65\n"
       "------[ MSR Registers / Logical CPU #0 ]------\nCPUID 00000001: 00000F48-00000800-00000000-178BFBFF\n",
       "t:4: CPUID の行がプロセッサのブロックの外（3 行目からの節）にあります"},
      {"CPUID 00000000: 00000001-68747541 444D4163 69746E65\n", "t:1: CPUID の行が"},
      {"CPUID 00000000 00000001 68747541-444D4163-69746E65\n", "t:1: CPUID の行が"},
      {"CPU#000 AffMask: 0X\n", "t:1: ブロックの見出しが読めません"},
      {"CPU#000 AffMask: 0x00000001 (CPU 0)\n", "t:1: ブロックの見出しが読めません"},
      {"_________________ Logical CPU #0 _________________\n_________________ Logical CPU #1 _________________\n" +
           libcpuid_block(1, ""),
       "t:2: basic_cpuid[0] がありません（記録が途中で切れています）"},
      {cut(libcpuid_block(1, ""), "basic_cpuid[20]", 0), "t:20: basic_cpuid[20] がありません（記録が途中で切れています）"},
      {cut(libcpuid_block(1, ""), "ext_cpuid[5]=", 17), "t:38: 4 つのレジスタ（16 進数）が揃っていません"},
      {"basic_cpuid[0]=00000001 0 0 0\nbasic_cpuid[0]=00000001 0 0 0\n", "t:2: basic_cpuid[0] が同じプロセッサに 2 度あります"},
      {libcpuid_block(1, "amd_fn8000001dh[0]=00004121 01c0003f 0000003f"), "t:65: 4 つのレジスタ"},
      {libcpuid_block(1, "arm_midr=0000000041"), "t:65: libcpuid の raw 形式にない行です: arm_midr"},
      {"_________________ Logical CPU #0 _________________\n" + libcpuid_block(1, "intel_fn4[0]=1 0 0 0\n") +
           "_________________ Logical CPU #1 _________________\n" + libcpuid_block(1, ""),
       "intel_fn4 の数が最初のプロセッサと違います（記録が途中で切れています）"},
      {"# mask e[abcd]x => e[abcd]x\n1 0 0 0 0 => b 756e6547 6c65746e\n", "t:2: 「マスク EAX EBX ECX EDX => EAX EBX ECX EDX」"},
      {"2 0 0 0 0 => b 756e6547 6c65746e 49656e69\n", "t:1: マスクが"},
      {"hello\nCPU 0:\n" + row(0, 0, 1) + "\n", "t:1: cpuid -r 形式の記録として読めない行です"},
      {"x86info\neax in: 0x00000000, eax = 00000001 ebx = 68747541 ecx = 444d4163 edx = 69746e6\n",
       "t:2: x86info の行が途中で切れているか"},
      {"eax in: 0x00000000, eax = 00000001 ebx = 68747541\n", "t:1: x86info の行が途中で切れているか"},
      {"eax in: 0x00000000, eax = 00000001 ebx = 68747541\n\necx = 444d4163 edx = 69746e65\n", "t:1: x86info の行が"},
      {"eax in: 0x00000000, eax = 00000001 ebx = 68747541\necx = 444d4163\n"
       "eax in: 0x00000001, eax = 00000001 ebx = 68747541 ecx = 444d4163 edx = 69746e65\n",
       "t:1: x86info の行が"},
      {"00:00:00.1 Gst: 00000000/0000  0000000d 756e6547 6c65746e 49656e69\n00:00:00.2 Gst: 00000001/0000  00010677 "
       "00010800 80082201\n00:00:00.3 Hst:                00010677 01040800 0008e3fd bfebfbff\n",
       "t:2: VirtualBox の CPUID の行が途中で切れているか"},
      {"00:00:00.1 Raw Standard CPUID Leaves\n00:00:00.2 Hst:                0000000d 756e6547 6c65746e 49656e69\n",
       "t:2: ホストの「Hst:」の行の上に、同じリーフのゲストの「Gst:」の行がありません"},
      {"Gst:                0000000d 756e6547 6c65746e 49656e69\n", "t:1: VirtualBox の CPUID の行が"},
      {"Gst: 00000000/0000  0000000d 756e6547 6c65746e 49656e69\nGst: 00000000/0000  0000000e 756e6547 6c65746e 49656e69\n",
       "t:2: リーフ 0x0 サブリーフ 0x0 が同じプロセッサに違う値で 2 度あります（最初は 1 行目）"},
      {"Nov  2 09:14:04.214: vmx| guestCPUID level 00000000, 0: 0x0000000d 0x756e6547\nNov  2 09:14:04.215: vmx| "
       "guestCPUID level 00000001, 0: 0x00040f12 0x00020800 0x00002001 0x178bfbff\n",
       "t:1: VMware の CPUID の行が途中で切れているか"},
      {"vmx| CPUID[x] level 00000000, 0: 0x0000000d 0x756e6547 0x6c65746e 0x49656e69\n", "t:1: プロセッサ番号が"},
      {"vmx| CPUID[0] level 00000000, 0: 0x0000000d 0x756e6547 0x6c65746e 0x49656e69\nvmx| CPUID[1] level 00000000, 0: "
       "0x0000000d 0x756e6547 0x6c65746e 0x49656e69\nvmx| CPUID[0] level 00000001, 0: 0x00000001 0x00000002 0x00000003 0x00000004\n",
       "t:3: プロセッサ 0 の見出しが 2 度目です（最初は 1 行目）"},
      {"CPU 0:\n" + row(0, 0, 1) + "\n" + row(0, 0, 2) + "\n",
       "t:3: リーフ 0x0 サブリーフ 0x0 が同じプロセッサに違う値で 2 度あります（最初は 2 行目）"},
  };
  for (const auto& [text, message] : cases) {
    try {
      RecordedMachine::parse(text, "t");
      ADD_FAILURE() << "accepted: " << text.substr(0, 200);
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// Unpacks NAME.tar.bz2 into a fresh folder and returns the gather folder inside it.
fs::path unpack(const fs::path& archive, const std::string& tag) {
  const fs::path dir = temp_dir("unpack-" + tag);
  const std::string command = "tar -xjf '" + archive.string() + "' -C '" + dir.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_directory()) return e.path();
  return {};
}

TEST(RecordingReader, AnHwlocGatherFolderIsReadGivenAsTheFolderOrAnyFileInIt) {
#ifdef _WIN32
  GTEST_SKIP() << "the archives are unpacked with tar";
#endif
  const fs::path folder = unpack(kData / "hwloc/Intel-Nehalem-2xXeon-X5550.tar.bz2", "folder");
  ASSERT_FALSE(folder.empty());
  const auto raw = answers(RecordedMachine::load((kData / "hwloc/Intel-Nehalem-2xXeon-X5550.raw").string()));
  ASSERT_EQ(raw.size(), 16u);
  for (const fs::path& given : {folder, folder / "pu7"}) {
    const auto read = answers(RecordedMachine::load(given.string()));
    EXPECT_EQ(read, raw) << given << ": " << describe(read, raw);
  }
  // The folder that hwloc-gather-topology writes holds the gather as its "cpuid" folder.
  const fs::path outer = folder.parent_path() / "outer";
  fs::create_directories(outer);
  fs::rename(folder, outer / "cpuid");
  EXPECT_EQ(answers(RecordedMachine::load(outer.string())), raw);

  fs::remove(outer / "cpuid/pu3");
  std::ofstream(outer / "cpuid/pu12", std::ios::app) << "5 4 0 1 0 => 1c004122 c0003f\n";
  try {
    RecordedMachine::load((outer / "cpuid/pu0").string());
    ADD_FAILURE() << "a cut-off pu file was accepted";
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("pu12:28: 「マスク"), std::string::npos) << e.what();
  }
}

// What `load` refuses, by its message; throws nothing when it reads.
std::string refusal_of(const fs::path& path) {
  try {
    RecordedMachine::load(path.string());
    return "read";
  } catch (const RecordingError& e) {
    return e.what();
  }
}

// Each case fails the reader that took any file of the hwloc form for its folder, skipped pu names that
// are not pu0, pu1, ..., read a directory as an empty file, waited on a FIFO for a writer, or said
// nothing of why a file did not open.
TEST(RecordingReader, AFileIsReadAsItselfAndWhatIsNoFileIsRefusedNamingIt) {
  // A gather folder of four processors that tell themselves apart by their APIC ids.
  const auto pu_text = [](int n) {
    return "1 0 0 0 0 => 1 756e6547 6c65746e 49656e69\n1 1 0 0 0 => 306a9 " + std::to_string(n) + "100800 0 0\n";
  };
  const auto gather = [&](const std::string& tag, const std::function<void(const fs::path&)>& change) {
    const fs::path dir = temp_dir(tag);
    std::ofstream(dir / "hwloc-cpuid-info") << "Architecture: x86\n";
    for (int n = 0; n < 4; ++n) std::ofstream(dir / ("pu" + std::to_string(n))) << pu_text(n);
    change(dir);
    return dir;
  };
  const auto processor = [&](int n) { return answers(RecordedMachine::parse(pu_text(n), "t")); };

  // One processor's file of that form, beside a gather and alone, is that processor.
  const fs::path folder = gather("as-itself", [&](const fs::path& d) { std::ofstream(d / "epyc.txt") << pu_text(7); });
  const fs::path alone = temp_dir("alone");
  std::ofstream(alone / "one-processor") << pu_text(5);
  EXPECT_EQ(answers(RecordedMachine::load((folder / "pu2").string())).size(), 4u);
  for (const auto& [path, n] : {std::pair{folder / "epyc.txt", 7}, std::pair{alone / "one-processor", 5}}) {
    SCOPED_TRACE(path.string());
    try {
      EXPECT_EQ(answers(RecordedMachine::load(path.string())), processor(n));
    } catch (const RecordingError& e) {
      ADD_FAILURE() << e.what();
    }
  }

  const fs::path pu07 = gather("pu07", [&](const fs::path& d) { std::ofstream(d / "pu07") << pu_text(7); });
  const fs::path pu65536 = gather("pu65536", [&](const fs::path& d) { std::ofstream(d / "pu65536") << pu_text(4); });
  const fs::path pu3_folder = gather("pu3-folder", [](const fs::path& d) {
    fs::remove(d / "pu3");
    fs::create_directory(d / "pu3");
  });
  const auto named = [](const fs::path& path, const std::string& what) { return path.string() + ": " + what; };
  const std::string not_pu = "hwloc-gather-cpuid のプロセッサのファイル名ではありません（pu の後は 0 から 65535 まで";
  std::vector<std::pair<fs::path, std::string>> cases = {
      {folder / "hwloc-cpuid-info", (folder / "hwloc-cpuid-info").string() + ":1: プロセッサの記録がありません"},
      {pu07, named(pu07 / "pu07", not_pu)},
      {pu07 / "pu07", named(pu07 / "pu07", not_pu)},
      {pu07 / "pu1", named(pu07 / "pu07", not_pu)},
      {pu65536, named(pu65536 / "pu65536", not_pu)},
      {pu3_folder, "記録を開けません: " + named(pu3_folder / "pu3", "ディレクトリです（記録は通常のファイルで渡してください）")},
      {alone / "missing", "記録を開けません: " + named(alone / "missing", "ファイルがありません")},
      {folder / "pu0" / "pu0", "記録を開けません: " + named(folder / "pu0" / "pu0", "ファイルがありません")},
  };
#ifndef _WIN32
  const fs::path pu3_fifo = gather("pu3-fifo", [](const fs::path& d) {
    fs::remove(d / "pu3");
    ASSERT_EQ(mkfifo((d / "pu3").c_str(), 0600), 0);
  });
  const fs::path loop = alone / "loop";
  fs::create_symlink(loop, loop);
  cases.insert(cases.end(), {
                                {pu3_fifo / "pu0", "記録を開けません: " + named(pu3_fifo / "pu3", "名前付きパイプです")},
                                {"/dev/null", "記録を開けません: /dev/null: デバイスです"},
                                {loop, "記録を開けません: " + named(loop, "シンボリックリンクが循環しています")},
                            });
  // A reader that waits on the FIFO is let go after a while by a writer that writes nothing, so that the
  // wait shows as a wrong message rather than a test that never ends.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 100 && !done; ++i) {
      const int fd = open((pu3_fifo / "pu3").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
#endif
  for (const auto& [path, message] : cases) {
    const std::string what = refusal_of(path);
    EXPECT_NE(what.find(message), std::string::npos) << path << ": " << what;
  }
#ifndef _WIN32
  done = true;
  writer.join();
#endif
}

TEST(RecordingReader, AFileThatMayNotBeReadIsRefusedSayingSo) {
#ifdef _WIN32
  GTEST_SKIP() << "read permission is the POSIX host's";
#else
  const fs::path locked = temp_dir("locked") / "locked.raw";
  std::ofstream(locked) << "CPU 0:\n" << row(0, 0, 1) << "\n";
  fs::permissions(locked, fs::perms::none);
  if (std::ifstream(locked)) GTEST_SKIP() << "this user reads a file without read permission (root)";
  const std::string what = refusal_of(locked);
  EXPECT_NE(what.find("記録を開けません: " + locked.string() + ": アクセスが拒否されました"), std::string::npos) << what;
#endif
}

// Machines whose original dump and converted `cpuid -r` form truly differ, the reason read from the
// registers, and the one change that makes them agree.
struct Difference {
  const char* why;
  std::function<void(std::vector<RecordedRows>& raw)> undo;
};

void rename_row(std::vector<RecordedRows>& machine, uint32_t leaf, uint32_t from, uint32_t to) {
  for (RecordedRows& rows : machine)
    for (RecordedRow& r : rows)
      if (r.leaf == leaf && r.sub == from) r.sub = to;
}

const Difference kXsaveRow{
    "the dump lists leaf 0Dh without sub-leaf numbers; its second row (256 bytes at offset 576) is the AVX "
    "state, sub-leaf 2, where the conversion counted it as sub-leaf 1",
    [](std::vector<RecordedRows>& raw) { rename_row(raw, 0xD, 1, 2); }};
const Difference kLeaf8000001D{
    "libcpuid's ext_cpuid[29] holds leaf 8000001Dh sub-leaf 0 (libcpuid runs every leaf with ECX 0); the "
    "conversion left the leaf out where the dump has no amd_fn8000001dh array",
    nullptr};

const std::map<std::string, const Difference*> kDifferences = {
    {"amd/bulldozer/amd-a10-4600m-apu-with-radeon-hd-graphics", &kXsaveRow},
    {"amd/bulldozer/amd-a10-5800k-apu-with-radeon-hd-graphics", &kXsaveRow},
    {"amd/bulldozer/amd-fx-6100-six-core-processor", &kXsaveRow},
    {"amd/bulldozer/amd-fx-8350-eight-core-processor", &kXsaveRow},
    {"amd/bulldozer/amd-opteron-processor-6274-dual", &kXsaveRow},
    {"amd/jaguar/amd-a4-5000-apu-with-radeon-hd-graphics", &kXsaveRow},
    {"intel/x86-64/haswell/intel-core-i7-4500u-cpu", &kXsaveRow},
    {"intel/x86-64/haswell/intel-xeon-cpu-e3-1245-v3", &kXsaveRow},
    {"intel/x86-64/sandy-bridge/intel-core-i5-2400-cpu", &kXsaveRow},
    {"intel/x86-64/sandy-bridge/intel-core-i7-2600-cpu", &kXsaveRow},
    {"intel/x86-64/sandy-bridge/intel-core-i7-3770k-cpu", &kXsaveRow},
    {"intel/x86-64/sandy-bridge/intel-core-i7-3960x-cpu", &kXsaveRow},
    {"intel/x86-64/sandy-bridge/intel-xeon-cpu-e3-1230-v2", &kXsaveRow},
    {"amd/bulldozer/amd-fx-9590-eight-core-processor", &kLeaf8000001D},
    {"hygon/dhyana/hygon-c86-7185-32-core-processor", &kLeaf8000001D},
};

// Every NAME.test and NAME.tar.bz2 under `root` against the NAME.raw beside it; returns how many pairs.
int compare_pairs(const fs::path& root, const std::string& tag) {
  int pairs = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const fs::path& p = e.path();
    const std::string name = p.filename().string();
    const bool archive = name.size() > 8 && name.substr(name.size() - 8) == ".tar.bz2";
    if (p.extension() != ".test" && !archive) continue;
    const fs::path stem = p.parent_path() / name.substr(0, name.size() - (archive ? 8 : 5));
    const fs::path raw_path = stem.string() + ".raw";
    if (!fs::exists(raw_path)) continue;
    const std::string key = fs::relative(stem, root).generic_string();
    SCOPED_TRACE(key);
    ++pairs;
    try {
      const std::vector<RecordedRows> raw = answers(RecordedMachine::load(raw_path.string()));
      const fs::path original = archive ? unpack(p, tag) : p;
      const std::vector<RecordedRows> read = answers(RecordedMachine::load(original.string()));
      EXPECT_EQ(read, raw) << describe(read, raw);
    } catch (const RecordingError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  return pairs;
}

TEST(RecordingPairs, TheCopiesHereReadAsTheirConvertedForm) {
#ifdef _WIN32
  GTEST_SKIP() << "the archives are unpacked with tar";
#endif
  EXPECT_EQ(compare_pairs(kData, "copies"), 18);
}

// The forms of full reports and of dumps of several processors without headings, written by hand from
// one machine's registers.
TEST(RecordingPairs, TheHandWrittenFormsReadAsTheirMachine) {
  const auto raw = answers(RecordedMachine::load((kData / "hwloc/AMD-K8-SantaRosa-2xOpteron-2218.raw").string()));
  ASSERT_EQ(raw.size(), 4u);
  for (const char* name : {"full-report.txt", "headless-processors.txt", "blank-separators.txt", "capital-x-masks.txt"}) {
    SCOPED_TRACE(name);
    try {
      const auto read = answers(RecordedMachine::load((kData.parent_path() / "crafted/text-dumps" / name).string()));
      EXPECT_EQ(read, raw) << describe(read, raw);
    } catch (const RecordingError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(RecordingPairs, EveryMachineOfTheCorpusReadsAsItsConvertedForm) {
#ifdef _WIN32
  GTEST_SKIP() << "the archives are unpacked with tar";
#endif
  const fs::path corpus = LEAFSCOPE_FIXTURES;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << corpus << " is not here";
  EXPECT_EQ(compare_pairs(corpus, "corpus"), 525);
}

}  // namespace

namespace {

// The logs and pasted dumps of tests/data/crafted/logs, each written by hand from a machine's `cpuid -r`
// recording: each side of each reads as the recording it was made from.
TEST(RecordingPairs, TheHandWrittenLogsAndPastesReadAsTheirRecordings) {
  const fs::path data = kData.parent_path();
  struct Pair {
    const char* file;
    std::optional<Side> side;
    const char* raw;
  };
  const Pair pairs[] = {
      {"core2-quad-q9450-VBox.log", std::nullopt, "crafted/logs/core2-quad-q9450-virtualbox-guest.raw"},
      {"core2-quad-q9450-VBox.log", Side::host, "fixtures/libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.raw"},
      {"opteron-2218-vmware.log", Side::guest, "crafted/logs/opteron-2218-vmware-guest.raw"},
      {"opteron-2218-vmware.log", Side::host, "fixtures/hwloc/AMD-K8-SantaRosa-2xOpteron-2218.raw"},
      {"atom-e3827-x86info-quoted.txt", std::nullopt, "fixtures/libcpuid/intel/x86-atom/silvermont/intel-atom-cpu-e3827.raw"},
      {"opteron-2218-cpuid-r-quoted.txt", std::nullopt, "fixtures/hwloc/AMD-K8-SantaRosa-2xOpteron-2218.raw"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.file) + (p.side == Side::host ? " (host)" : ""));
    try {
      const auto raw = answers(RecordedMachine::load((data / p.raw).string()));
      const auto read = answers(RecordedMachine::load((data / "crafted/logs" / p.file).string(), p.side));
      EXPECT_EQ(read, raw) << describe(read, raw);
    } catch (const RecordingError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// Each case fails the reader that took a log's host for its guest, the hostCPUID block over the
// processors' blocks, lost the host's processor numbers, or let a side be asked of any other recording.
TEST(RecordingReader, ALogOfTwoMachinesIsItsGuestAndItsHostAndNothingElseHasSides) {
  const fs::path dir = temp_dir("sides");
  const auto file = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  const auto level = [](const std::string& who, uint32_t eax) {
    char text[160];
    std::snprintf(text, sizeof text, "Nov  2 09:14:04.214: vmx| %s level 00000000, 0: 0x%08x 0x756e6547 0x6c65746e 0x49656e69\n",
                  who.c_str(), eax);
    return std::string(text);
  };
  const std::string vmware = file("vmware.log", level("CPUID[0]", 0xA) + level("CPUID[2]", 0xB) + level("hostCPUID", 0xC) +
                                                    "Nov  2 09:14:05.000: vmx| NumVCPUs 1\n" + level("guestCPUID", 0xD));
  const std::string host_once = file("host-once.log", level("hostCPUID", 0xC) + level("guestCPUID", 0xD));
  const std::string host_only = file("host-only.log", level("CPUID[0]", 0xA));
  const std::string vbox_guest_only = file("VBox.log", "00:00:00.1 Gst: 00000000/0000  0000000d 756e6547 6c65746e 49656e69\n");
  const std::string raw = file("one.raw", "CPU 0:\n" + row(0, 0, 1) + "\n");

  const auto leaf0 = [](const RecordedMachine& m) {
    std::vector<long> eax;
    for (unsigned p = 0; p < m.processor_count(); ++p) eax.push_back(m.present(p) ? static_cast<long>(m.answer(p, 0, 0).eax) : -1L);
    return eax;
  };
  struct Case {
    std::string path;
    std::optional<Side> side;
    std::vector<long> leaf0;  // leaf 0's EAX by processor number, -1 for a gap; empty: refused
    const char* refusal;
  };
  const Case cases[] = {
      {vmware, std::nullopt, {0xD}, nullptr},
      {vmware, Side::guest, {0xD}, nullptr},
      {vmware, Side::host, {0xA, -1, 0xB}, nullptr},
      {host_once, Side::host, {0xC}, nullptr},
      {host_only, Side::host, {0xA}, nullptr},
      {host_only, std::nullopt, {}, "host-only.log:1: ゲストに見せた CPUID の記録がありません"},
      {vbox_guest_only, Side::host, {}, "VBox.log:1: ホストの CPUID の記録がありません"},
      {raw, std::nullopt, {1}, nullptr},
      {raw, Side::guest, {}, "ゲストとホストの 2 台を記録したログではありません"},
      {raw, Side::host, {}, "ゲストとホストの 2 台を記録したログではありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.side ? c.side == Side::host ? " host" : " guest" : ""));
    try {
      const RecordedMachine m = RecordedMachine::load(c.path, c.side);
      EXPECT_EQ(leaf0(m), c.leaf0);
      EXPECT_EQ(c.refusal, nullptr);
    } catch (const SideError& e) {
      EXPECT_NE(c.refusal, nullptr) << e.what();
      if (c.refusal != nullptr) {
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      }
      EXPECT_TRUE(c.side.has_value()) << "only a side asked is a fault of the command";
    } catch (const RecordingError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
  const auto sides = RecordedMachine::load_sides(vmware);
  ASSERT_TRUE(sides.has_value());
  EXPECT_EQ(leaf0(sides->first), std::vector<long>{0xD});
  EXPECT_EQ(leaf0(sides->second), (std::vector<long>{0xA, -1, 0xB}));
  EXPECT_FALSE(RecordedMachine::load_sides(raw).has_value());
}

}  // namespace
