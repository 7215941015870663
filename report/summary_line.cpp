// The summary file's heading and the thirteen-column data line of one package.
#include "report/summary_line.h"

#include "capture/cache_table.h"
#include "capture/recorded_rows.h"
#include "decode/package_kinds.h"
#include "base/catalogue.h"
#include "base/text_format.h"
#include "decode/feature_summary.h"

const char* const kSummaryHeading = tr_in(Text::summary_heading, Lang::ja);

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

// "32kByte*4個 8way": size, instances in the package (or in the kind), ways. A row that leaf 2 alone
// supplied knows nothing of its sharers, so its cell leaves the instance count out rather than invent one.
std::string cache_text(const CPU_PKG& pkg, const CACHE_INFO& row) {
  if (row.type == kTraceCache)
    return trf_file(Text::summary_trace_cache, static_cast<int>(row.size), row.way, static_cast<int>(cache_instances(pkg, row)));
  if (row.shareCount == 0) return trf_file(Text::summary_cache_unshared, static_cast<int>(row.size), cache_ways(row).c_str());
  return trf_file(Text::summary_cache, static_cast<int>(row.size), static_cast<int>(cache_instances(pkg, row)),
              cache_ways(row).c_str());
}

// The cache of every kind, joined by " + ", then the column's comma.
std::string cache_cell(const CPU_PKG& pkg, uint8_t level, uint8_t type, uint8_t or_type) {
  std::string cell;
  for (const KIND_CACHE& k : kind_caches(pkg, level, type, or_type)) {
    if (!cell.empty()) cell += " + ";
    cell += cache_text(*k.capture, *k.row);
  }
  return cell + ",";
}

// A package of several kinds counts its cores and threads by kind ("6P+8E").
std::string count_cells(const CPU_PKG& pkg) {
  if (pkg.kinds.empty()) return strf("%i,%i,", static_cast<int>(pkg.coreMax), static_cast<int>(pkg.threadMax));
  return kind_counts(pkg, true) + "," + kind_counts(pkg, false) + ",";
}

}  // namespace

std::string print_summary(const CPU_PKG& pkg) {
  std::string line = brand_cell(pkg) + ",";
  line += count_cells(pkg);
  line += cache_cell(pkg, 1, kInstructionCache, kTraceCache);
  line += cache_cell(pkg, 1, kDataCache, kDataCache);
  line += cache_cell(pkg, 2, kUnifiedCache, kUnifiedCache);
  line += cache_cell(pkg, 3, kUnifiedCache, kUnifiedCache);

  const SIGNATURE sig = signature(answer(pkg, 1).eax);
  appendf(line, "%x,%x,%x,%x,%x,", sig.family, sig.model, sig.stepping, sig.display_family, sig.display_model);

  line += print_features(pkg);
  return line;
}
