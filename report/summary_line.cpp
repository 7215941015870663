// The summary file's heading and the thirteen-column data line of one package.
#include "report/summary_line.h"

#include "capture/cache_table.h"
#include "report/text_format.h"

const char* const kSummaryHeading =
    "name,コア,スレッド,L1命令,L1Data,L2,L3,ファミリー,モデル,ステッピング,拡張ファミリー,拡張モデル,拡張機能\n";

namespace {

// The brand as the first column. Control characters become spaces so the data line stays one line,
// and a brand holding a comma or a quote is quoted as CSV does it, so the columns keep their places.
std::string brand_cell(const CPU_PKG& pkg) {
  std::string text = pkg.brand();
  const std::size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// "32kByte*4個 8way,": size, instances in the package, ways. A row that leaf 2 alone supplied knows
// nothing of its sharers, so its cell leaves the instance count out rather than invent one.
std::string cache_cell(const CPU_PKG& pkg, const CACHE_INFO* row) {
  if (row == nullptr) return ",";
  if (row->shareCount == 0) return strf("%dkByte %sway,", static_cast<int>(row->size), cache_ways(*row).c_str());
  return strf("%dkByte*%d個 %sway,", static_cast<int>(row->size),
              static_cast<int>(pkg.threadMax / row->shareCount), cache_ways(*row).c_str());
}

std::string instruction_cell(const CPU_PKG& pkg) {
  const CACHE_INFO* row = first_cache(pkg, 1, kInstructionCache, kTraceCache);
  if (row == nullptr || row->type == kInstructionCache) return cache_cell(pkg, row);
  return strf("Trace Cache %dkμOPs %dway*%d個,", static_cast<int>(row->size), row->way, static_cast<int>(pkg.coreMax));
}

}  // namespace

std::string print_summary(const CPU_PKG& pkg) {
  std::string line = brand_cell(pkg) + ",";
  appendf(line, "%i,%i,", static_cast<int>(pkg.coreMax), static_cast<int>(pkg.threadMax));
  line += instruction_cell(pkg);
  line += cache_cell(pkg, first_cache(pkg, 1, kDataCache, kDataCache));
  line += cache_cell(pkg, first_cache(pkg, 2, kUnifiedCache, kUnifiedCache));
  line += cache_cell(pkg, first_cache(pkg, 3, kUnifiedCache, kUnifiedCache));

  const SIGNATURE sig = signature(pkg.cpuid_max > 1 ? pkg.cpuid_tbl[1].eax : 0);
  appendf(line, "%x,%x,%x,%x,%x,", sig.family, sig.model, sig.stepping, sig.display_family, sig.display_model);

  line += pkg.print_features();
  return line;
}
