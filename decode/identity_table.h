// Which processor a package is: the codename of the product and the microarchitecture of its cores,
// from a table of the vendors' published identification, keyed by the signature of leaf 1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "capture/cpu_pkg.h"

// What a row may ask of the package beyond its signature and brand, where products that share a die
// differ only there: the size of its L2, the size of its L3 or that it has one, how many cores it has
// (the caches as the package's cache table gives them). Each field's default asks nothing.
inline constexpr int32_t kAnyCache = -1;   // a cache size the row does not ask
inline constexpr int32_t kSomeCache = -2;  // the level is there, of any size
struct IDENTITY_STATED {
  int32_t l2_kb = kAnyCache;  // 0: no L2; a size: exactly that many KiB
  int32_t l3_kb = kAnyCache;  // 0: no L3; kSomeCache: an L3 of any size
  uint8_t cores = 0;          // the package's cores; 0: any number
};

// One product, or a run of products whose identification is the same. A row fits when the vendor,
// the display family and the display model agree, the stepping lies in its range, where a model is
// several products its brand text appears in the brand string (compared without case), and the
// package states what the row asks of its caches and cores. The first row that fits decides: rows
// that ask more stand before the row of the same model that asks less. A null codename or core says
// that the product is known but that name is not.
struct IDENTITY_ROW {
  Vendor vendor;       // as the vendor's row of the capture's rules names it
  uint16_t family;     // display family
  uint8_t model_first, model_last;  // display model, as signature() combines it
  uint8_t stepping_first, stepping_last;
  const char* brand;          // null: any brand; "Xeon*E54": each piece, in this order
  const char* codename;       // "Raptor Lake-S", "Turin"
  const char* core;           // the cores' microarchitecture; the performance cores' on a hybrid part
  const char* efficiency;     // the efficiency cores', null on a product of one kind
  const char* lp_efficiency;  // the low-power efficiency cores', null where there are none
  IDENTITY_STATED stated{};   // what the caches and cores must state
};

std::span<const IDENTITY_ROW> identity_rows();

// The row that names the package, or null when the table has none for it (or no leaf 1 was recorded).
const IDENTITY_ROW* find_identity(const CPU_PKG& pkg);

// The codename of the package's product; none where the table does not know it.
std::optional<std::string> codename(const CPU_PKG& pkg);

// The microarchitecture of the cores of `kind` (one of pkg.kinds, or the package itself on a package
// of one kind); none where the table does not know it. A package of one kind whose product has two
// kinds of core that this processor does not tell apart (AMD's Phoenix 2) names both, joined by " + ".
std::optional<std::string> microarchitecture(const CPU_PKG& pkg, const CPU_PKG& kind);

// The same, from a row find_identity gave (null: unknown), for a reader that looked the package up once.
std::optional<std::string> codename_of(const IDENTITY_ROW* row);
std::optional<std::string> microarchitecture_of(const IDENTITY_ROW* row, const CPU_PKG& pkg, const CPU_PKG& kind);

// What the report and the lists write for a name the table does not know.
inline constexpr const char* kUnknownName = "不明";

// The brand a fleet's baseline carries begins so. A baseline is no product (its signature is one
// input's, its features those every input shares), so the table names none for it.
inline constexpr const char* kBaselineBrandStem = "Leafscope baseline of ";
