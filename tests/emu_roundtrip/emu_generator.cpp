// Writes emulation headers for the round-trip checks, beside what the capture itself recorded.
//
//   emu_generator package RECORDING|--live STEM [BRAND_HEX]
//       Captures the machine and writes, for every package p, STEM_p.h (the header as the multibyte
//       build writes it) and STEM_p.expect (the captured record, for emu_check). BRAND_HEX, 96 hex
//       digits, replaces the brand string (leaves 80000002h to 80000004h) of every processor first.
//       Prints the number of packages.
//   emu_generator corpus FIXTURES OUTDIR PER_UNIT
//       Captures every recording under FIXTURES, writes its headers with write_emu into OUTDIR/mN/,
//       and writes translation units OUTDIR/unit_K.cpp that include PER_UNIT machines' headers each.
//       Prints the unit file names, one a line.
//
// Exit status 0, or 1 on any failure.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/make_tag.h"
#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"
#include "report/emulation_header.h"
#include "base/text_encoding.h"
#include "base/text_file.h"
#include "base/text_format.h"
#include "tests/unit/host_files.h"
#ifdef _WIN32
#include "app/host_win32/win32_machine.h"
#else
#include "app/host_linux/linux_machine.h"
#endif

namespace fs = std::filesystem;

namespace {

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void append_table(std::string& out, const REG32* rows, uint32_t count) {
  appendf(out, "%x\n", count);
  for (uint32_t j = 0; j < count; ++j)
    appendf(out, "%x %x %x %x\n", rows[j].eax, rows[j].ebx, rows[j].ecx, rows[j].edx);
}

// Which of the package's id arrays a cache row uses: 0 none, 1 apic, 2 x2apic.
int id_array(const CPU_PKG& pkg, const CACHE_INFO& row) {
  if (row.idvec == nullptr) return 0;
  if (row.idvec == pkg.apic) return 1;
  if (row.idvec == pkg.x2apic) return 2;
  return 3;
}

// The record as emu_check reads it back: whitespace-separated hexadecimal numbers.
std::string expectation(const CPU_PKG& pkg) {
  std::string out;
  appendf(out, "%x %x\n", pkg.coreMax, pkg.threadMax);
  append_table(out, pkg.cpuid_tbl, pkg.cpuid_max);
  append_table(out, pkg.cpuid80000000_tbl, pkg.cpuid80000000_max);
  append_table(out, pkg.cpuid2_tbl, pkg.cpuid2_max);
  append_table(out, pkg.cpuid4_tbl, pkg.cpuid4_max);
  append_table(out, pkg.cpuid7_tbl, pkg.cpuid7_max);
  append_table(out, pkg.cpuid11_tbl, pkg.cpuid11_max);
  append_table(out, pkg.cpuid13_tbl, pkg.cpuid13_max);
  appendf(out, "%x\n", pkg.leaf_max);
  for (uint32_t j = 0; j < pkg.leaf_max; ++j) {
    const LEAF_ROW& g = pkg.leaf_tbl[j];
    appendf(out, "%x %x %x %x %x %x\n", g.leaf, g.sub, g.r.eax, g.r.ebx, g.r.ecx, g.r.edx);
  }
  for (uint32_t t = 0; t < pkg.threadMax; ++t) appendf(out, "%x ", static_cast<unsigned>(pkg.apic[t]));
  out += "\n";
  for (uint32_t t = 0; t < pkg.threadMax; ++t) appendf(out, "%x ", static_cast<unsigned>(pkg.x2apic[t]));
  out += "\n";
  for (const char c : pkg.name) appendf(out, "%x ", static_cast<unsigned char>(c));
  out += "\n";
  appendf(out, "%x\n", pkg.cacheMax);
  for (uint32_t i = 0; i < pkg.cacheMax; ++i) {
    const CACHE_INFO& r = pkg.cache[i];
    appendf(out, "%x %x %x %x %x %x %x %x %x %x\n", r.desc, r.type, r.level, r.way, r.size, r.line, r.shareMax,
            r.shareCount, r.idMask, id_array(pkg, r));
  }
  // The kinds of a package of several: each thread's kind, then each kind's own record.
  appendf(out, "%x\n", static_cast<unsigned>(pkg.kinds.size()));
  for (const uint32_t k : pkg.kindvec) appendf(out, "%x ", k);
  out += "\n";
  for (const CPU_PKG* kind : pkg.kinds) {
    appendf(out, "%x %x %x\n", static_cast<unsigned>(kind->kind.cls), kind->kind.number, kind->kind.variant);
    out += expectation(*kind);
  }
  return out;
}

void set_brand(RecordedMachine& machine, const std::string& hex) {
  if (hex.size() != 96) throw std::runtime_error("the brand needs 96 hex digits");
  unsigned char bytes[48];
  for (int i = 0; i < 48; ++i) bytes[i] = static_cast<unsigned char>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  for (unsigned cpu = 0; cpu < machine.processor_count(); ++cpu) {
    for (uint32_t k = 0; k < 3; ++k) {
      REG32 r;
      std::memcpy(&r, bytes + 16 * k, 16);
      machine.set(cpu, 0x80000002u + k, 0, r);
    }
  }
}

int package_mode(const std::string& source, const std::string& stem, const std::string& brand_hex) {
  std::unique_ptr<Machine> machine;
  if (source == "--live") {
#ifdef _WIN32
    machine = std::make_unique<Win32Machine>();
#else
    machine = std::make_unique<LinuxMachine>();
#endif
  } else {
    auto recorded = std::make_unique<RecordedMachine>(RecordedMachine::load(source));
    if (!brand_hex.empty()) set_brand(*recorded, brand_hex);
    machine = std::move(recorded);
  }
  CPU_SYS sys;
  capture_system(sys, *machine);
  for (std::size_t p = 0; p < sys.pkg.size(); ++p) {
    const CPU_PKG& pkg = *sys.pkg[p];
    const std::string name = stem + "_" + std::to_string(p);
    write_bytes(name + ".h", file_bytes(print_emu(pkg, package_tag(pkg)), Encoding::mbcs, host_files()));
    write_bytes(name + ".expect", expectation(pkg));
  }
  std::printf("%s\n", std::to_string(sys.pkg.size()).c_str());
  return 0;
}

int corpus_mode(const fs::path& fixtures, const fs::path& outdir, std::size_t per_unit) {
  std::vector<fs::path> recordings;
  for (const auto& entry : fs::recursive_directory_iterator(fixtures))
    if (entry.is_regular_file() && entry.path().extension() == ".raw") recordings.push_back(entry.path());
  std::sort(recordings.begin(), recordings.end());
  fs::create_directories(outdir);

  int failures = 0;
  std::string unit;
  std::size_t in_unit = 0, units = 0;
  const auto close_unit = [&] {
    if (in_unit == 0) return;
    const std::string name = "unit_" + std::to_string(units++) + ".cpp";
    write_bytes(outdir / name, unit);
    std::printf("%s\n", name.c_str());
    unit.clear();
    in_unit = 0;
  };
  for (std::size_t m = 0; m < recordings.size(); ++m) {
    const std::string dir = "m" + std::to_string(m);
    try {
      RecordedMachine machine = RecordedMachine::load(recordings[m].string());
      CPU_SYS sys;
      capture_system(sys, machine);
      OutputFiles files(outdir / dir, Encoding::mbcs, host_files());
      files.prepare();
      write_emu(sys, files, package_tag);
      for (const std::string& failure : files.failures()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        ++failures;
      }
      if (unit.empty()) unit = "#include \"capture/cpu_pkg.h\"\n#define CPU_EMU_MULTI\n";
      appendf(unit, "// %s\n", fs::relative(recordings[m], fixtures).generic_string().c_str());
      for (std::size_t f = 0; f < files.written().size(); ++f) {
        // Each header in a namespace of its own: machines of one model share a structure name.
        const std::string file = fs::path(files.written()[f]).filename().string();
        appendf(unit, "namespace %s_%s {\n#include \"%s/%s\"\n", dir.c_str(), std::to_string(f).c_str(), dir.c_str(),
                file.c_str());
        unit += "static_assert(sizeof(CPU_EMU) <= 49, \"the brand literal holds at most 48 bytes\");\n}\n";
        unit += "#undef CPU_EMU\n";
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", recordings[m].string().c_str(), e.what());
      ++failures;
    }
    if (++in_unit == per_unit) close_unit();
  }
  close_unit();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 3 && args[0] == "package") return package_mode(args[1], args[2], args.size() > 3 ? args[3] : "");
    if (args.size() == 4 && args[0] == "corpus") return corpus_mode(args[1], args[2], std::stoul(args[3]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "emu_generator: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: emu_generator package RECORDING|--live STEM [BRAND_HEX]\n"
                       "       emu_generator corpus FIXTURES OUTDIR PER_UNIT\n");
  return 1;
}
