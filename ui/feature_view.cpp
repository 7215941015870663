#include "ui/feature_view.h"

#include <algorithm>
#include <cctype>

#include "base/catalogue.h"
#include "base/text_format.h"
#include "capture/recorded_rows.h"
#include "decode/feature_table.h"
#include "decode/tlb_table.h"
#include "decode/value_fields.h"
#include "ui/summary_display.h"

namespace {

std::string where_of(const LEAF_ROW& row) {
  std::string where = strf("%08Xh", row.leaf);
  if (row.sub != 0) appendf(where, ".%X", row.sub);
  return where;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<ListColumn> feature_view_columns() { return {{tr(Text::feature_column_where), 120}, {tr(Text::feature_column_name), 110}, {tr(Text::feature_column_text), 320}}; }

std::vector<FeatureViewRow> feature_view_rows(const CPU_PKG& record) {
  std::vector<FeatureViewRow> rows;
  const uint16_t vendors = feature_vendors(record);
  for (const LEAF_ROW& row : recorded_rows(record)) {
    for (uint32_t reg = 0; reg < 4; ++reg) {
      const REGISTER_ROWS names = register_rows(vendors, row.leaf, row.sub, reg);
      if (!names.any) continue;
      for (unsigned b = 0; b < 32; ++b) {
        const FEATURE_ROW* feature = names.bit[b];
        if (feature == nullptr || feature->name == nullptr || *feature->name == '\0' ||
            !bit(register_of(row.r, reg), b))
          continue;
        rows.push_back({where_of(row) + strf(" %s[%u]", kRegisterNames[reg], b), feature->name,
                        feature->text == nullptr ? std::string() : feature->text});
      }
    }
    for (const std::string& line : value_lines(vendors, row)) rows.push_back({where_of(row), {}, without_controls(line)});
  }
  for (const TLB_INFO& tlb : tlb_table(record)) rows.push_back({"TLB", {}, without_controls(tlb_line(tlb))});
  return rows;
}

std::vector<FeatureViewRow> filter_feature_rows(const std::vector<FeatureViewRow>& rows, std::string_view filter) {
  if (filter.empty()) return rows;
  const std::string wanted = lowered(filter);
  std::vector<FeatureViewRow> kept;
  for (const FeatureViewRow& row : rows)
    if (lowered(row.where).find(wanted) != std::string::npos || lowered(row.name).find(wanted) != std::string::npos ||
        lowered(row.text).find(wanted) != std::string::npos)
      kept.push_back(row);
  return kept;
}

std::string feature_clipboard_text(const std::vector<FeatureViewRow>& rows) {
  std::string out;
  const std::vector<ListColumn> columns = feature_view_columns();
  out = columns[0].text + "\t" + columns[1].text + "\t" + columns[2].text + "\r\n";
  for (const FeatureViewRow& row : rows) out += row.where + "\t" + row.name + "\t" + row.text + "\r\n";
  return out;
}
