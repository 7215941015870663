#include "decode/identity_table.h"

#include "capture/recorded_rows.h"
#include "capture/vendor_rules.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr Vendor kIntel = Vendor::intel;
constexpr Vendor kAmd = Vendor::amd;
constexpr Vendor kHygon = Vendor::hygon;
constexpr Vendor kCentaur = Vendor::centaur;  // VIA, and Zhaoxin's parts that say "CentaurHauls"
constexpr Vendor kZhaoxin = Vendor::zhaoxin;  // "  Shanghai  "

// What a row asks of the caches and cores.
constexpr IDENTITY_STATED kWithL3{.l3_kb = kSomeCache};
constexpr IDENTITY_STATED kNoL2{.l2_kb = 0};
constexpr IDENTITY_STATED l2_of(int32_t kb) { return {.l2_kb = kb}; }
constexpr IDENTITY_STATED cores_of(uint8_t n) { return {.cores = n}; }

// vendor, family, models, steppings, brand, codename, cores, efficiency cores, low-power cores and
// what the caches and cores state.
constexpr IDENTITY_ROW kRows[] = {
    // A hypervisor's made-up processor borrows a signature; the product it names does not exist.
    {kIntel, 6, 0x00, 0xFF, 0, 15, "QEMU Virtual CPU", nullptr, nullptr, nullptr, nullptr},
    {kAmd, 6, 0x00, 0xFF, 0, 15, "QEMU Virtual CPU", nullptr, nullptr, nullptr, nullptr},
    {kAmd, 15, 0x00, 0xFF, 0, 15, "QEMU Virtual CPU", nullptr, nullptr, nullptr, nullptr},

    // Intel P6 family (family 6): Intel's "Intel Architecture and Processor Identification With CPUID
    // Model and Family Numbers" and the processors' specification updates.
    {kIntel, 6, 0x01, 0x01, 0, 15, nullptr, "P6", "P6", nullptr, nullptr},
    {kIntel, 6, 0x03, 0x03, 0, 15, nullptr, "Klamath", "P6", nullptr, nullptr},
    // The L2 tells the products of one die apart (the Celeron, Pentium II Xeon and Pentium III Xeon
    // datasheets): a Deschutes without L2 is the first Celeron, Covington, and one with 1 or 2 MB the
    // Pentium II Xeon, Drake; a model 6 with 256 KB on the die the mobile Pentium II, Dixon; a Katmai
    // with 1 or 2 MB the Pentium III Xeon, Tanner; a Coppermine with 128 KB the Celeron's
    // Coppermine-128.
    {kIntel, 6, 0x05, 0x05, 0, 15, nullptr, "Covington", "P6", nullptr, nullptr, kNoL2},
    {kIntel, 6, 0x05, 0x05, 0, 15, nullptr, "Drake", "P6", nullptr, nullptr, l2_of(1024)},
    {kIntel, 6, 0x05, 0x05, 0, 15, nullptr, "Drake", "P6", nullptr, nullptr, l2_of(2048)},
    {kIntel, 6, 0x05, 0x05, 0, 15, nullptr, "Deschutes", "P6", nullptr, nullptr},
    {kIntel, 6, 0x06, 0x06, 10, 10, nullptr, "Dixon", "P6", nullptr, nullptr},
    {kIntel, 6, 0x06, 0x06, 0, 15, nullptr, "Dixon", "P6", nullptr, nullptr, l2_of(256)},
    {kIntel, 6, 0x06, 0x06, 0, 15, nullptr, "Mendocino", "P6", nullptr, nullptr},
    {kIntel, 6, 0x07, 0x07, 0, 15, nullptr, "Tanner", "P6", nullptr, nullptr, l2_of(1024)},
    {kIntel, 6, 0x07, 0x07, 0, 15, nullptr, "Tanner", "P6", nullptr, nullptr, l2_of(2048)},
    {kIntel, 6, 0x07, 0x07, 0, 15, nullptr, "Katmai", "P6", nullptr, nullptr},
    {kIntel, 6, 0x08, 0x08, 0, 15, nullptr, "Coppermine-128", "P6", nullptr, nullptr, l2_of(128)},
    {kIntel, 6, 0x08, 0x08, 0, 15, nullptr, "Coppermine", "P6", nullptr, nullptr},
    {kIntel, 6, 0x0A, 0x0A, 0, 15, nullptr, "Cascades", "P6", nullptr, nullptr},  // Pentium III Xeon, 1-2 MB L2
    {kIntel, 6, 0x0B, 0x0B, 0, 15, nullptr, "Tualatin", "P6", nullptr, nullptr},
    // Pentium M and its successors: the same document; model numbers as the Linux kernel's
    // arch/x86/include/asm/intel-family.h names them. The Core 2 models are each many products, told
    // apart by the letter and digits of the part number (Intel's Core 2 and Xeon 3000/5000
    // specification updates); a part whose number says nothing more keeps its die's name.
    // Shelton is the Banias die sold as a Celeron without its L2; Sossaman the Yonah die as a Xeon.
    {kIntel, 6, 0x09, 0x09, 0, 15, nullptr, "Shelton", "Pentium M", nullptr, nullptr, kNoL2},
    {kIntel, 6, 0x09, 0x09, 0, 15, nullptr, "Banias", "Pentium M", nullptr, nullptr},
    {kIntel, 6, 0x0D, 0x0D, 0, 15, nullptr, "Dothan", "Pentium M", nullptr, nullptr},
    {kIntel, 6, 0x0E, 0x0E, 0, 15, "Xeon", "Sossaman", "Enhanced Pentium M", nullptr, nullptr},
    {kIntel, 6, 0x0E, 0x0E, 0, 15, nullptr, "Yonah", "Enhanced Pentium M", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " Q6", "Kentsfield", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Quad", "Kentsfield", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon*X32", "Kentsfield", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon*E53", "Clovertown", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon*L53", "Clovertown", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon*X53", "Clovertown", "Core", nullptr, nullptr},
    // The Xeons of the Core die by their series: 3000 Conroe, 5100 Woodcrest, 7200 and 7300 Tigerton
    // (Intel's Xeon 3000, 5100 and 7200/7300 datasheets); they stand before the mobile
    // parts, whose letters (L7, X7) a Xeon's number may also hold.
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon* 30", "Conroe", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon* 51", "Woodcrest", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon* E72", "Tigerton", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon* E73", "Tigerton", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon* L73", "Tigerton", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon* X73", "Tigerton", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " T5", "Merom", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " T7", "Merom", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " L7", "Merom", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " U7", "Merom", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " X7", "Merom", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " E1", "Allendale", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " E2", "Allendale", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " E4", "Allendale", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Core(TM)2", "Conroe", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, nullptr, "Merom", "Core", nullptr, nullptr},
    {kIntel, 6, 0x16, 0x16, 0, 15, "Celeron(R) CPU", "Conroe-L", "Core", nullptr, nullptr},
    {kIntel, 6, 0x16, 0x16, 0, 15, nullptr, "Merom-L", "Core", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, "Xeon*E54", "Harpertown", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, "Xeon*L54", "Harpertown", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, "Xeon*X54", "Harpertown", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, "Xeon*E52", "Wolfdale-DP", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, "Xeon*L52", "Wolfdale-DP", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, "Xeon*X52", "Wolfdale-DP", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, "Xeon*X33", "Yorkfield", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, "Xeon*L33", "Yorkfield", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, "Quad", "Yorkfield", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, " Q8", "Yorkfield", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, " Q9", "Yorkfield", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, " X96", "Yorkfield", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, " X97", "Yorkfield", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, " E3", "Wolfdale", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, " E5", "Wolfdale", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, " E6", "Wolfdale", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, " E7", "Wolfdale", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, " E8", "Wolfdale", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x17, 0x17, 0, 15, nullptr, "Penryn", "Penryn", nullptr, nullptr},
    {kIntel, 6, 0x1D, 0x1D, 0, 15, nullptr, "Dunnington", "Penryn", nullptr, nullptr},
    // Nehalem to Rocket Lake: intel-family.h and Intel's identification document; where one model is
    // several products (desktop and mobile, client and Xeon) the brand tells them apart.
    {kIntel, 6, 0x1A, 0x1A, 0, 15, "Core(TM) i7", "Bloomfield", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x1A, 0x1A, 0, 15, " W35", "Bloomfield", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x1A, 0x1A, 0, 15, nullptr, "Gainestown", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x1E, 0x1E, 0, 15, "Xeon*C55", "Jasper Forest", "Nehalem", nullptr, nullptr},  // EC/LC5500
    {kIntel, 6, 0x1E, 0x1E, 0, 15, "Xeon*C35", "Jasper Forest", "Nehalem", nullptr, nullptr},  // EC/LC3500
    {kIntel, 6, 0x1E, 0x1E, 0, 15, " Q ", "Clarksfield", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x1E, 0x1E, 0, 15, " X 9", "Clarksfield", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x1E, 0x1E, 0, 15, nullptr, "Lynnfield", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x1F, 0x1F, 0, 15, nullptr, "Auburndale/Havendale", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x2E, 0x2E, 0, 15, nullptr, "Beckton", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x25, 0x25, 0, 15, " M ", "Arrandale", "Westmere", nullptr, nullptr},
    {kIntel, 6, 0x25, 0x25, 0, 15, " U ", "Arrandale", "Westmere", nullptr, nullptr},
    {kIntel, 6, 0x25, 0x25, 0, 15, " P4", "Arrandale", "Westmere", nullptr, nullptr},
    {kIntel, 6, 0x25, 0x25, 0, 15, " P6", "Arrandale", "Westmere", nullptr, nullptr},
    {kIntel, 6, 0x25, 0x25, 0, 15, nullptr, "Clarkdale", "Westmere", nullptr, nullptr},
    {kIntel, 6, 0x2C, 0x2C, 0, 15, " W36", "Gulftown", "Westmere", nullptr, nullptr},
    {kIntel, 6, 0x2C, 0x2C, 0, 15, "Xeon", "Westmere-EP", "Westmere", nullptr, nullptr},
    {kIntel, 6, 0x2C, 0x2C, 0, 15, nullptr, "Gulftown", "Westmere", nullptr, nullptr},
    {kIntel, 6, 0x2F, 0x2F, 0, 15, nullptr, "Westmere-EX", "Westmere", nullptr, nullptr},
    {kIntel, 6, 0x2A, 0x2A, 0, 15, nullptr, "Sandy Bridge", "Sandy Bridge", nullptr, nullptr},
    {kIntel, 6, 0x2D, 0x2D, 0, 15, "Xeon", "Sandy Bridge-EP", "Sandy Bridge", nullptr, nullptr},
    {kIntel, 6, 0x2D, 0x2D, 0, 15, nullptr, "Sandy Bridge-E", "Sandy Bridge", nullptr, nullptr},
    {kIntel, 6, 0x3A, 0x3A, 0, 15, nullptr, "Ivy Bridge", "Ivy Bridge", nullptr, nullptr},
    {kIntel, 6, 0x3E, 0x3E, 7, 7, "Xeon", "Ivy Bridge-EX", "Ivy Bridge", nullptr, nullptr},
    {kIntel, 6, 0x3E, 0x3E, 0, 15, "Xeon", "Ivy Bridge-EP", "Ivy Bridge", nullptr, nullptr},
    {kIntel, 6, 0x3E, 0x3E, 0, 15, nullptr, "Ivy Bridge-E", "Ivy Bridge", nullptr, nullptr},
    {kIntel, 6, 0x3C, 0x3C, 0, 15, "-4790K", "Devil's Canyon", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3C, 0x3C, 0, 15, "-4690K", "Devil's Canyon", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3C, 0x3C, 0, 15, nullptr, "Haswell", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x45, 0x45, 0, 15, nullptr, "Haswell-ULT", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x46, 0x46, 0, 15, nullptr, "Crystal Well", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3F, 0x3F, 4, 4, "Xeon", "Haswell-EX", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3F, 0x3F, 0, 15, "Xeon", "Haswell-EP", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3F, 0x3F, 0, 15, nullptr, "Haswell-E", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3D, 0x3D, 0, 15, "5Y", "Broadwell-Y", "Broadwell", nullptr, nullptr},
    {kIntel, 6, 0x3D, 0x3D, 0, 15, nullptr, "Broadwell-U", "Broadwell", nullptr, nullptr},
    {kIntel, 6, 0x47, 0x47, 0, 15, nullptr, "Broadwell-H", "Broadwell", nullptr, nullptr},
    {kIntel, 6, 0x4F, 0x4F, 0, 15, "Xeon*E7-", "Broadwell-EX", "Broadwell", nullptr, nullptr},
    {kIntel, 6, 0x4F, 0x4F, 0, 15, "Xeon", "Broadwell-EP", "Broadwell", nullptr, nullptr},
    {kIntel, 6, 0x4F, 0x4F, 0, 15, nullptr, "Broadwell-E", "Broadwell", nullptr, nullptr},
    {kIntel, 6, 0x56, 0x56, 0, 15, nullptr, "Broadwell-DE", "Broadwell", nullptr, nullptr},
    {kIntel, 6, 0x4E, 0x4E, 0, 15, "6Y", "Skylake-Y", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x4E, 0x4E, 0, 15, nullptr, "Skylake-U", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x5E, 0x5E, 0, 15, "HQ ", "Skylake-H", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x5E, 0x5E, 0, 15, "HK ", "Skylake-H", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x5E, 0x5E, 0, 15, nullptr, "Skylake-S", "Skylake", nullptr, nullptr},
    // Model 55h: steppings 0 to 4 are Skylake, 5 to 7 Cascade Lake, 10 and 11 Cooper Lake (Intel's
    // specification updates of the Xeon Scalable processors).
    {kIntel, 6, 0x55, 0x55, 0, 4, "Xeon(R) D-", "Skylake-D", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x55, 0x55, 0, 4, "Xeon(R) W-", "Skylake-W", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x55, 0x55, 0, 4, "Xeon", "Skylake-SP", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x55, 0x55, 0, 4, "Jintide", "Skylake-SP", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x55, 0x55, 0, 4, nullptr, "Skylake-X", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x55, 0x55, 5, 7, "Xeon(R) W-", "Cascade Lake-W", "Cascade Lake", nullptr, nullptr},
    {kIntel, 6, 0x55, 0x55, 5, 7, "Xeon", "Cascade Lake-SP", "Cascade Lake", nullptr, nullptr},
    {kIntel, 6, 0x55, 0x55, 5, 7, nullptr, "Cascade Lake-X", "Cascade Lake", nullptr, nullptr},
    {kIntel, 6, 0x55, 0x55, 10, 11, nullptr, "Cooper Lake", "Cooper Lake", nullptr, nullptr},
    // Models 8Eh and 9Eh: several generations on one model, told apart by stepping and part number
    // (Intel's 7th to 10th generation specification updates).
    {kIntel, 6, 0x8E, 0x8E, 9, 9, "-8100Y", "Amber Lake-Y", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 9, 9, "-8200Y", "Amber Lake-Y", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 9, 9, "-8500Y", "Amber Lake-Y", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 9, 9, " 4425Y", "Amber Lake-Y", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 9, 9, "Y ", "Kaby Lake-Y", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 9, 9, nullptr, "Kaby Lake-U", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 10, 10, "-8259U", "Coffee Lake-U", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 10, 10, "-8559U", "Coffee Lake-U", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 10, 10, "-8109U", "Coffee Lake-U", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 10, 10, nullptr, "Kaby Lake-R", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 11, 11, nullptr, "Whiskey Lake-U", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 12, 12, "Y ", "Amber Lake-Y", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 12, 12, "-8", "Whiskey Lake-U", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x8E, 0x8E, 12, 12, nullptr, "Comet Lake-U", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x9E, 0x9E, 9, 9, "-8705G", "Kaby Lake-G", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x9E, 0x9E, 9, 9, "-8706G", "Kaby Lake-G", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x9E, 0x9E, 9, 9, "-8709G", "Kaby Lake-G", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x9E, 0x9E, 9, 9, "-8809G", "Kaby Lake-G", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x9E, 0x9E, 9, 9, "-7740X", "Kaby Lake-X", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x9E, 0x9E, 9, 9, "-7640X", "Kaby Lake-X", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x9E, 0x9E, 9, 9, nullptr, "Kaby Lake", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x9E, 0x9E, 10, 13, nullptr, "Coffee Lake", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0xA5, 0xA5, 0, 15, nullptr, "Comet Lake", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0xA6, 0xA6, 0, 15, nullptr, "Comet Lake-U", "Skylake", nullptr, nullptr},
    {kIntel, 6, 0x66, 0x66, 0, 15, nullptr, "Cannon Lake", "Palm Cove", nullptr, nullptr},
    {kIntel, 6, 0x7D, 0x7E, 0, 15, nullptr, "Ice Lake", "Sunny Cove", nullptr, nullptr},
    {kIntel, 6, 0x6A, 0x6A, 0, 15, nullptr, "Ice Lake-SP", "Sunny Cove", nullptr, nullptr},
    {kIntel, 6, 0x6C, 0x6C, 0, 15, nullptr, "Ice Lake-D", "Sunny Cove", nullptr, nullptr},
    {kIntel, 6, 0x9D, 0x9D, 0, 15, nullptr, "Spring Hill", "Sunny Cove", nullptr, nullptr},  // ICELAKE_NNPI
    {kIntel, 6, 0x8C, 0x8C, 0, 15, nullptr, "Tiger Lake", "Willow Cove", nullptr, nullptr},
    {kIntel, 6, 0x8D, 0x8D, 0, 15, nullptr, "Tiger Lake-H", "Willow Cove", nullptr, nullptr},
    {kIntel, 6, 0xA7, 0xA7, 0, 15, nullptr, "Rocket Lake", "Cypress Cove", nullptr, nullptr},
    // Hybrid clients: intel-family.h and Intel's product briefs, which name the cores of each kind.
    // Model BFh is the Alder Lake die sold as 13th generation, so its cores are Alder Lake's.
    {kIntel, 6, 0x8A, 0x8A, 0, 15, nullptr, "Lakefield", "Sunny Cove", "Tremont", nullptr},
    {kIntel, 6, 0x97, 0x97, 0, 15, "HX", "Alder Lake-HX", "Golden Cove", "Gracemont", nullptr},
    {kIntel, 6, 0x97, 0x97, 0, 15, nullptr, "Alder Lake-S", "Golden Cove", "Gracemont", nullptr},
    {kIntel, 6, 0x9A, 0x9A, 0, 15, nullptr, "Alder Lake-P", "Golden Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xB7, 0xB7, 0, 15, "HX", "Raptor Lake-HX", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xB7, 0xB7, 0, 15, "-14", "Raptor Lake-S Refresh", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xB7, 0xB7, 0, 15, nullptr, "Raptor Lake-S", "Raptor Cove", "Gracemont", nullptr},
    // Model BAh's 15 W parts, whose numbers end in 5U (13th generation) or 0U (Core 100U), are Raptor
    // Lake-U (Intel's 13th generation mobile datasheet).
    {kIntel, 6, 0xBA, 0xBA, 0, 15, "5U", "Raptor Lake-U", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xBA, 0xBA, 0, 15, "0U", "Raptor Lake-U", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xBA, 0xBA, 0, 15, nullptr, "Raptor Lake-P", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xBF, 0xBF, 0, 15, nullptr, "Raptor Lake-S", "Golden Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xAA, 0xAA, 0, 15, nullptr, "Meteor Lake", "Redwood Cove", "Crestmont", "Crestmont"},
    {kIntel, 6, 0xAC, 0xAC, 0, 15, nullptr, "Meteor Lake-S", "Redwood Cove", "Crestmont", "Crestmont"},
    {kIntel, 6, 0xD7, 0xD7, 0, 15, nullptr, "Bartlett Lake", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xB5, 0xB5, 0, 15, nullptr, "Arrow Lake-U", "Redwood Cove", "Crestmont", "Crestmont"},
    {kIntel, 6, 0xC5, 0xC5, 0, 15, nullptr, "Arrow Lake-H", "Lion Cove", "Skymont", "Crestmont"},
    {kIntel, 6, 0xC6, 0xC6, 0, 15, "HX", "Arrow Lake-HX", "Lion Cove", "Skymont", nullptr},
    {kIntel, 6, 0xC6, 0xC6, 0, 15, nullptr, "Arrow Lake-S", "Lion Cove", "Skymont", nullptr},
    {kIntel, 6, 0xBD, 0xBD, 0, 15, nullptr, "Lunar Lake", "Lion Cove", "Skymont", "Skymont"},
    {kIntel, 6, 0xCC, 0xCC, 0, 15, nullptr, "Panther Lake", "Cougar Cove", "Darkmont", "Darkmont"},
    {kIntel, 6, 0xD5, 0xD5, 0, 15, nullptr, "Wildcat Lake", "Cougar Cove", "Darkmont", "Darkmont"},
    // Family 12h: intel-family.h's NOVALAKE (model 1) and NOVALAKE_L (model 3).
    {kIntel, 18, 0x01, 0x01, 0, 15, nullptr, "Nova Lake-S", "Coyote Cove", "Arctic Wolf", "Arctic Wolf"},
    {kIntel, 18, 0x03, 0x03, 0, 15, nullptr, "Nova Lake", "Coyote Cove", "Arctic Wolf", "Arctic Wolf"},
    // Xeon Scalable after Cascade Lake: intel-family.h.
    {kIntel, 6, 0x8F, 0x8F, 0, 15, nullptr, "Sapphire Rapids", "Golden Cove", nullptr, nullptr},
    {kIntel, 6, 0xCF, 0xCF, 0, 15, nullptr, "Emerald Rapids", "Raptor Cove", nullptr, nullptr},
    {kIntel, 6, 0xAD, 0xAD, 0, 15, nullptr, "Granite Rapids", "Redwood Cove", nullptr, nullptr},
    {kIntel, 6, 0xAE, 0xAE, 0, 15, nullptr, "Granite Rapids-D", "Redwood Cove", nullptr, nullptr},
    {kIntel, 6, 0xAF, 0xAF, 0, 15, nullptr, "Sierra Forest", "Crestmont", nullptr, nullptr},
    {kIntel, 6, 0xDD, 0xDD, 0, 15, nullptr, "Clearwater Forest", "Darkmont", nullptr, nullptr},
    {kIntel, 19, 0x01, 0x01, 0, 15, nullptr, "Diamond Rapids", "Panther Cove", nullptr, nullptr},  // family 13h
    // Atom: intel-family.h and Intel's identification document; Bonnell's steppings and the part
    // numbers tell the products of one model apart.
    {kIntel, 6, 0x1C, 0x1C, 10, 10, nullptr, "Pineview", "Bonnell", nullptr, nullptr},
    {kIntel, 6, 0x1C, 0x1C, 0, 15, " Z5", "Silverthorne", "Bonnell", nullptr, nullptr},
    {kIntel, 6, 0x1C, 0x1C, 0, 15, nullptr, "Diamondville", "Bonnell", nullptr, nullptr},
    {kIntel, 6, 0x26, 0x26, 0, 15, " E6", "Tunnel Creek", "Bonnell", nullptr, nullptr},
    {kIntel, 6, 0x26, 0x26, 0, 15, nullptr, "Lincroft", "Bonnell", nullptr, nullptr},
    {kIntel, 6, 0x27, 0x27, 0, 15, nullptr, "Penwell", "Saltwell", nullptr, nullptr},
    {kIntel, 6, 0x35, 0x35, 0, 15, nullptr, "Cloverview", "Saltwell", nullptr, nullptr},
    {kIntel, 6, 0x36, 0x36, 0, 15, " S12", "Centerton", "Saltwell", nullptr, nullptr},
    {kIntel, 6, 0x36, 0x36, 0, 15, nullptr, "Cedarview", "Saltwell", nullptr, nullptr},
    {kIntel, 6, 0x37, 0x37, 0, 15, nullptr, "Bay Trail", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4A, 0x4A, 0, 15, nullptr, "Merrifield", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2758", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2558", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2358", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2308", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2338", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2508", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2518", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2538", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2718", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, "C2738", "Rangeley", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4D, 0x4D, 0, 15, nullptr, "Avoton", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4C, 0x4C, 0, 15, "x5-E8", "Braswell", "Airmont", nullptr, nullptr},  // the embedded Atom E8000
    {kIntel, 6, 0x4C, 0x4C, 0, 15, "Atom", "Cherry Trail", "Airmont", nullptr, nullptr},
    {kIntel, 6, 0x4C, 0x4C, 0, 15, nullptr, "Braswell", "Airmont", nullptr, nullptr},
    {kIntel, 6, 0x5A, 0x5A, 0, 15, nullptr, "Moorefield", "Silvermont", nullptr, nullptr},  // ATOM_SILVERMONT_MID2
    {kIntel, 6, 0x5D, 0x5D, 0, 15, nullptr, "SoFIA", "Silvermont", nullptr, nullptr},  // Atom x3-C3000
    // Model 75h is an Airmont core that Intel made for other makers' chips; their codenames are theirs.
    {kIntel, 6, 0x75, 0x75, 0, 15, "Spreadtrum", nullptr, "Airmont", nullptr, nullptr},
    {kIntel, 6, 0x75, 0x75, 0, 15, nullptr, "Lightning Mountain", "Airmont", nullptr, nullptr},  // ATOM_AIRMONT_NP
    {kIntel, 6, 0x5C, 0x5C, 0, 15, nullptr, "Apollo Lake", "Goldmont", nullptr, nullptr},
    {kIntel, 6, 0x5F, 0x5F, 0, 15, nullptr, "Denverton", "Goldmont", nullptr, nullptr},
    {kIntel, 6, 0x7A, 0x7A, 0, 15, nullptr, "Gemini Lake", "Goldmont Plus", nullptr, nullptr},
    {kIntel, 6, 0x86, 0x86, 0, 15, nullptr, "Snow Ridge", "Tremont", nullptr, nullptr},
    {kIntel, 6, 0x96, 0x96, 0, 15, nullptr, "Elkhart Lake", "Tremont", nullptr, nullptr},
    {kIntel, 6, 0x9C, 0x9C, 0, 15, nullptr, "Jasper Lake", "Tremont", nullptr, nullptr},
    {kIntel, 6, 0xBE, 0xBE, 0, 15, "Atom(R) x7", "Amston Lake", "Gracemont", nullptr, nullptr},  // Atom x7000E/C/RE
    {kIntel, 6, 0xBE, 0xBE, 0, 15, " N150", "Twin Lake", "Gracemont", nullptr, nullptr},
    {kIntel, 6, 0xBE, 0xBE, 0, 15, " N250", "Twin Lake", "Gracemont", nullptr, nullptr},
    {kIntel, 6, 0xBE, 0xBE, 0, 15, " N350", "Twin Lake", "Gracemont", nullptr, nullptr},
    {kIntel, 6, 0xBE, 0xBE, 0, 15, " N355", "Twin Lake", "Gracemont", nullptr, nullptr},
    {kIntel, 6, 0xBE, 0xBE, 0, 15, nullptr, "Alder Lake-N", "Gracemont", nullptr, nullptr},
    {kIntel, 6, 0xB6, 0xB6, 0, 15, nullptr, "Grand Ridge", "Crestmont", nullptr, nullptr},
    // Xeon Phi: intel-family.h (family 6) and Intel's Xeon Phi coprocessor datasheet (family 0Bh).
    {kIntel, 6, 0x57, 0x57, 0, 15, nullptr, "Knights Landing", "Knights Landing", nullptr, nullptr},
    {kIntel, 6, 0x85, 0x85, 0, 15, nullptr, "Knights Mill", "Knights Mill", nullptr, nullptr},
    {kIntel, 11, 0x01, 0x01, 0, 15, nullptr, "Knights Corner", "Knights Corner", nullptr, nullptr},
    // NetBurst (family 0Fh): Intel's identification document and the Pentium 4, Pentium D and Xeon
    // specification updates; the dies by model, the dual-die Pentium D by its brand.
    // The Xeons and the Extreme Editions of one die differ in what the registers state: an L3 makes
    // model 2 a Gallatin, models 3 and 4 a Potomac and model 6 a Tulsa; on Prescott's die a Xeon with
    // two cores is a Paxville, with 2 MB of L2 an Irwindale, with 1 MB a Nocona, and a Xeon MP with
    // 1 MB a Cranford (Intel's 64-bit Xeon, Xeon MP and Xeon 7000/7100 datasheets; the
    // Cranford came at 3.16 and 3.66 GHz only); two cores on one package are the dual-die parts.
    {kIntel, 15, 0x00, 0x01, 0, 15, "Xeon", "Foster", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x00, 0x01, 0, 15, nullptr, "Willamette", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x02, 0x02, 0, 15, nullptr, "Gallatin", "NetBurst", nullptr, nullptr, kWithL3},
    {kIntel, 15, 0x02, 0x02, 0, 15, "Xeon", "Prestonia", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x02, 0x02, 0, 15, nullptr, "Northwood", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x03, 0x04, 0, 15, nullptr, "Potomac", "NetBurst", nullptr, nullptr, kWithL3},
    {kIntel, 15, 0x04, 0x04, 0, 15, "Xeon", "Paxville", "NetBurst", nullptr, nullptr, cores_of(2)},
    {kIntel, 15, 0x03, 0x04, 0, 15, "Xeon", "Irwindale", "NetBurst", nullptr, nullptr, l2_of(2048)},
    {kIntel, 15, 0x04, 0x04, 0, 15, "Xeon* MP ", "Cranford", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x04, 0x04, 0, 15, "Xeon*3.16GHz", "Cranford", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x04, 0x04, 0, 15, "Xeon*3.66GHz", "Cranford", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x03, 0x04, 0, 15, "Xeon", "Nocona", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x04, 0x04, 0, 15, "Pentium(R) D", "Smithfield", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x04, 0x04, 0, 15, nullptr, "Smithfield", "NetBurst", nullptr, nullptr, cores_of(2)},
    {kIntel, 15, 0x03, 0x04, 0, 15, nullptr, "Prescott", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x06, 0x06, 0, 15, nullptr, "Tulsa", "NetBurst", nullptr, nullptr, kWithL3},
    {kIntel, 15, 0x06, 0x06, 0, 15, "Xeon", "Dempsey", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x06, 0x06, 0, 15, "Pentium(R) D", "Presler", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x06, 0x06, 0, 15, nullptr, "Presler", "NetBurst", nullptr, nullptr, cores_of(2)},
    {kIntel, 15, 0x06, 0x06, 0, 15, nullptr, "Cedar Mill", "NetBurst", nullptr, nullptr},

    // Intel P5 (family 5): Intel's identification document (the Pentium, the OverDrive for 486
    // systems, the Pentium with MMX technology and its mobile part) and intel-family.h's QUARK_X1000.
    {kIntel, 5, 0x01, 0x01, 0, 15, nullptr, "P5", "P5", nullptr, nullptr},
    {kIntel, 5, 0x02, 0x02, 0, 15, nullptr, "P54C", "P5", nullptr, nullptr},
    {kIntel, 5, 0x03, 0x03, 0, 15, nullptr, "P24T", "P5", nullptr, nullptr},
    {kIntel, 5, 0x04, 0x04, 0, 15, nullptr, "P55C", "P5", nullptr, nullptr},
    {kIntel, 5, 0x07, 0x07, 0, 15, nullptr, nullptr, "P5", nullptr, nullptr},  // the mobile Pentium 75-200
    {kIntel, 5, 0x08, 0x08, 0, 15, nullptr, "Tillamook", "P5", nullptr, nullptr},
    {kIntel, 5, 0x09, 0x09, 0, 15, nullptr, "Clanton", "Lakemont", nullptr, nullptr},

    // AMD K5 and K6 (family 5): AMD's "Processor Recognition" application note (20734), model by
    // model; the K6-2+ and K6-III+ (model 0Dh) have no codename of AMD's.
    {kAmd, 5, 0x00, 0x00, 0, 15, nullptr, "SSA/5", "K5", nullptr, nullptr},
    {kAmd, 5, 0x01, 0x03, 0, 15, nullptr, "5k86", "K5", nullptr, nullptr},
    {kAmd, 5, 0x06, 0x06, 0, 15, nullptr, "K6", "K6", nullptr, nullptr},
    {kAmd, 5, 0x07, 0x07, 0, 15, nullptr, "Little Foot", "K6", nullptr, nullptr},
    {kAmd, 5, 0x08, 0x08, 0, 15, nullptr, "Chomper", "K6", nullptr, nullptr},
    {kAmd, 5, 0x09, 0x09, 0, 15, nullptr, "Sharptooth", "K6", nullptr, nullptr},
    {kAmd, 5, 0x0D, 0x0D, 0, 15, nullptr, nullptr, "K6", nullptr, nullptr},

    // AMD K7 (family 6): AMD's Athlon and Duron processor model data sheets and revision guides.
    {kAmd, 6, 0x01, 0x01, 0, 15, nullptr, "Argon", "K7", nullptr, nullptr},
    {kAmd, 6, 0x02, 0x02, 0, 15, nullptr, "Pluto/Orion", "K7", nullptr, nullptr},
    {kAmd, 6, 0x03, 0x03, 0, 15, nullptr, "Spitfire", "K7", nullptr, nullptr},
    {kAmd, 6, 0x04, 0x04, 0, 15, nullptr, "Thunderbird", "K7", nullptr, nullptr},
    {kAmd, 6, 0x06, 0x06, 0, 15, nullptr, "Palomino", "K7", nullptr, nullptr},
    {kAmd, 6, 0x07, 0x07, 0, 15, nullptr, "Morgan", "K7", nullptr, nullptr},
    // Applebred is Thoroughbred's die with 64 KB of L2, Thorton Barton's with 256 KB.
    {kAmd, 6, 0x08, 0x08, 0, 15, "Duron", "Applebred", "K7", nullptr, nullptr},
    {kAmd, 6, 0x08, 0x08, 0, 15, nullptr, "Applebred", "K7", nullptr, nullptr, l2_of(64)},
    {kAmd, 6, 0x08, 0x08, 0, 15, nullptr, "Thoroughbred", "K7", nullptr, nullptr},
    {kAmd, 6, 0x0A, 0x0A, 0, 15, nullptr, "Thorton", "K7", nullptr, nullptr, l2_of(256)},
    {kAmd, 6, 0x0A, 0x0A, 0, 15, nullptr, "Barton", "K7", nullptr, nullptr},
    // AMD K8 (family 0Fh): AMD's "Revision Guide for AMD Athlon 64 and AMD Opteron Processors" (25759)
    // and "Revision Guide for AMD NPT Family 0Fh Processors" (33610); each model is one socket and
    // revision, its products told apart by brand.
    {kAmd, 15, 0x04, 0x04, 0, 15, nullptr, "ClawHammer", "K8", nullptr, nullptr},
    {kAmd, 15, 0x05, 0x05, 0, 15, nullptr, "SledgeHammer", "K8", nullptr, nullptr},
    {kAmd, 15, 0x07, 0x07, 0, 15, nullptr, "ClawHammer", "K8", nullptr, nullptr},  // SH7-CG, socket 939
    {kAmd, 15, 0x0C, 0x0C, 0, 15, "Sempron", "Paris", "K8", nullptr, nullptr},    // DH7-CG, socket 754
    {kAmd, 15, 0x0C, 0x0C, 0, 15, nullptr, "Newcastle", "K8", nullptr, nullptr},
    {kAmd, 15, 0x0F, 0x0F, 0, 15, nullptr, "Newcastle", "K8", nullptr, nullptr},  // DH7-CG, socket 939
    {kAmd, 15, 0x1C, 0x1C, 0, 15, "Mobile AMD Sempron", "Sonora", "K8", nullptr, nullptr},
    {kAmd, 15, 0x1C, 0x1C, 0, 15, "Sempron", "Palermo", "K8", nullptr, nullptr},  // DH8-D0, socket 754
    {kAmd, 15, 0x1C, 0x1C, 0, 15, "Mobile AMD Athlon", "Oakville", "K8", nullptr, nullptr},
    {kAmd, 15, 0x1F, 0x1F, 0, 15, nullptr, "Winchester", "K8", nullptr, nullptr}, // DH8-D0, socket 939
    // The dual-core Opterons of JH-E by series (100 Denmark, 200 Italy, 800 Egypt), the single-core
    // ones of SH-E4 (100 Venus, 200 Troy, 800 Athens), as AMD's Opteron product data sheets name them.
    {kAmd, 15, 0x21, 0x21, 0, 15, "Opteron*Processor 1", "Denmark", "K8", nullptr, nullptr},
    {kAmd, 15, 0x21, 0x21, 0, 15, "Opteron*Processor 2", "Italy", "K8", nullptr, nullptr},
    {kAmd, 15, 0x21, 0x21, 0, 15, "Opteron*Processor 8", "Egypt", "K8", nullptr, nullptr},
    {kAmd, 15, 0x25, 0x25, 0, 15, "Opteron*Processor 1", "Venus", "K8", nullptr, nullptr},
    {kAmd, 15, 0x25, 0x25, 0, 15, "Opteron*Processor 2", "Troy", "K8", nullptr, nullptr},
    {kAmd, 15, 0x25, 0x25, 0, 15, "Opteron*Processor 8", "Athens", "K8", nullptr, nullptr},
    {kAmd, 15, 0x27, 0x27, 0, 15, "Opteron", "Venus", "K8", nullptr, nullptr},    // SH-E4, socket 939
    {kAmd, 15, 0x27, 0x27, 0, 15, nullptr, "San Diego", "K8", nullptr, nullptr},
    {kAmd, 15, 0x23, 0x23, 0, 15, "Opteron", "Denmark", "K8", nullptr, nullptr},
    {kAmd, 15, 0x23, 0x23, 0, 15, nullptr, "Toledo", "K8", nullptr, nullptr},
    {kAmd, 15, 0x24, 0x24, 0, 15, "Turion", "Lancaster", "K8", nullptr, nullptr},
    {kAmd, 15, 0x24, 0x24, 0, 15, nullptr, "Newark", "K8", nullptr, nullptr},
    {kAmd, 15, 0x2B, 0x2B, 0, 15, nullptr, "Manchester", "K8", nullptr, nullptr},
    {kAmd, 15, 0x2C, 0x2C, 0, 15, "Sempron", "Palermo", "K8", nullptr, nullptr},
    {kAmd, 15, 0x2C, 0x2C, 0, 15, nullptr, "Venice", "K8", nullptr, nullptr},
    {kAmd, 15, 0x2F, 0x2F, 0, 15, "Sempron", "Palermo", "K8", nullptr, nullptr},
    {kAmd, 15, 0x2F, 0x2F, 0, 15, nullptr, "Venice", "K8", nullptr, nullptr},
    {kAmd, 15, 0x41, 0x41, 0, 15, nullptr, "Santa Rosa", "K8", nullptr, nullptr},
    {kAmd, 15, 0xC1, 0xC1, 0, 15, nullptr, "Santa Rosa", "K8", nullptr, nullptr},  // JH-F3, socket F
    {kAmd, 15, 0x43, 0x43, 0, 15, "Opteron", "Santa Ana", "K8", nullptr, nullptr},
    {kAmd, 15, 0x43, 0x43, 0, 15, nullptr, "Windsor", "K8", nullptr, nullptr},
    // Turion 64 X2 of BH-F2 by its L2 per core: 256 KB Taylor, 512 KB Trinidad.
    {kAmd, 15, 0x48, 0x48, 0, 15, nullptr, "Taylor", "K8", nullptr, nullptr, l2_of(256)},
    {kAmd, 15, 0x48, 0x48, 0, 15, nullptr, "Trinidad", "K8", nullptr, nullptr, l2_of(512)},
    {kAmd, 15, 0x4B, 0x4B, 0, 15, nullptr, "Windsor", "K8", nullptr, nullptr},    // BH-F2, AM2
    {kAmd, 15, 0x4C, 0x4C, 0, 15, "Sempron", "Keene", "K8", nullptr, nullptr},
    {kAmd, 15, 0x4F, 0x4F, 0, 15, "Sempron", "Manila", "K8", nullptr, nullptr},   // DH-F2, AM2
    {kAmd, 15, 0x4F, 0x4F, 0, 15, nullptr, "Orleans", "K8", nullptr, nullptr},
    {kAmd, 15, 0x5F, 0x5F, 0, 15, "Sempron", "Manila", "K8", nullptr, nullptr},
    {kAmd, 15, 0x5F, 0x5F, 0, 15, nullptr, "Orleans", "K8", nullptr, nullptr},
    {kAmd, 15, 0x68, 0x68, 0, 15, nullptr, "Tyler", "K8", nullptr, nullptr},      // BH-G1/G2, S1g1
    {kAmd, 15, 0x6B, 0x6B, 0, 15, nullptr, "Brisbane", "K8", nullptr, nullptr},
    {kAmd, 15, 0x6F, 0x6F, 0, 15, "Sempron", "Sparta", "K8", nullptr, nullptr},   // DH-G2, AM2
    {kAmd, 15, 0x6F, 0x6F, 0, 15, nullptr, "Lima", "K8", nullptr, nullptr},
    {kAmd, 15, 0x7F, 0x7F, 0, 15, "Sempron", "Sparta", "K8", nullptr, nullptr},
    {kAmd, 15, 0x7F, 0x7F, 0, 15, nullptr, "Lima", "K8", nullptr, nullptr},
    // Every family 0Fh processor of AMD's is a K8: the family is the microarchitecture's own number.
    {kAmd, 15, 0x00, 0xFF, 0, 15, nullptr, nullptr, "K8", nullptr, nullptr},
    // AMD K10 (family 10h): AMD's "Revision Guide for AMD Family 10h Processors" (41322); the
    // products of one die by their brand.
    // The Opteron 1300 of each die is its single-socket part: Budapest, Suzuka. A die whose brand does
    // not say its cores is named by the cores the package has (three Deneb cores are a Heka).
    {kAmd, 16, 0x02, 0x02, 0, 15, "Opteron*Processor 13", "Budapest", "K10", nullptr, nullptr},
    {kAmd, 16, 0x02, 0x02, 0, 15, "Opteron", "Barcelona", "K10", nullptr, nullptr},
    {kAmd, 16, 0x02, 0x02, 0, 15, "Triple-Core", "Toliman", "K10", nullptr, nullptr},
    {kAmd, 16, 0x02, 0x02, 0, 15, nullptr, "Toliman", "K10", nullptr, nullptr, cores_of(3)},
    {kAmd, 16, 0x02, 0x02, 0, 15, "Athlon", "Kuma", "K10", nullptr, nullptr},
    {kAmd, 16, 0x02, 0x02, 0, 15, nullptr, "Agena", "K10", nullptr, nullptr},
    {kAmd, 16, 0x04, 0x04, 0, 15, "Opteron*Processor 13", "Suzuka", "K10", nullptr, nullptr},
    {kAmd, 16, 0x04, 0x04, 0, 15, "Opteron", "Shanghai", "K10", nullptr, nullptr},
    {kAmd, 16, 0x04, 0x04, 0, 15, " X3 ", "Heka", "K10", nullptr, nullptr},
    {kAmd, 16, 0x04, 0x04, 0, 15, " X2 ", "Callisto", "K10", nullptr, nullptr},
    {kAmd, 16, 0x04, 0x04, 0, 15, nullptr, "Heka", "K10", nullptr, nullptr, cores_of(3)},
    {kAmd, 16, 0x04, 0x04, 0, 15, nullptr, "Callisto", "K10", nullptr, nullptr, cores_of(2)},
    {kAmd, 16, 0x04, 0x04, 0, 15, nullptr, "Deneb", "K10", nullptr, nullptr},
    {kAmd, 16, 0x05, 0x05, 0, 15, " X3 ", "Rana", "K10", nullptr, nullptr},
    {kAmd, 16, 0x05, 0x05, 0, 15, nullptr, "Rana", "K10", nullptr, nullptr, cores_of(3)},
    {kAmd, 16, 0x05, 0x05, 0, 15, nullptr, "Propus", "K10", nullptr, nullptr},
    // The mobile parts of the Regor die by their series: Caspian (Turion II Mobile M, Athlon II M300,
    // Sempron M100), Geneva (Athlon II Neo and Turion II Neo K), Champlain (P and N).
    {kAmd, 16, 0x06, 0x06, 0, 15, "Mobile M", "Caspian", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, "Dual-Core M3", "Caspian", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, "Sempron(tm) M1", "Caspian", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, " Neo K", "Geneva", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, "Sempron", "Sargas", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, " II P", "Champlain", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, " II N", "Champlain", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, nullptr, "Regor", "K10", nullptr, nullptr},
    {kAmd, 16, 0x08, 0x08, 0, 15, "Processor 41", "Lisbon", "K10", nullptr, nullptr},
    {kAmd, 16, 0x08, 0x08, 0, 15, nullptr, "Istanbul", "K10", nullptr, nullptr},
    {kAmd, 16, 0x09, 0x09, 0, 15, nullptr, "Magny-Cours", "K10", nullptr, nullptr},
    {kAmd, 16, 0x0A, 0x0A, 0, 15, " X4 ", "Zosma", "K10", nullptr, nullptr},
    {kAmd, 16, 0x0A, 0x0A, 0, 15, nullptr, "Zosma", "K10", nullptr, nullptr, cores_of(4)},
    {kAmd, 16, 0x0A, 0x0A, 0, 15, nullptr, "Thuban", "K10", nullptr, nullptr},
    {kAmd, 16, 0x00, 0xFF, 0, 15, nullptr, nullptr, "K10", nullptr, nullptr},  // family 10h is K10's own
    // Families 11h and 12h: AMD's revision guides 41788 and 44739 (a K8 core with K10's power
    // management; Llano's K10 cores).
    {kAmd, 17, 0x03, 0x03, 0, 15, nullptr, "Griffin", "K8", nullptr, nullptr},
    {kAmd, 18, 0x01, 0x01, 0, 15, nullptr, "Llano", "K10", nullptr, nullptr},
    // Bobcat and Jaguar (families 14h and 16h): AMD's revision guides 47534, 51810 and 55072.
    {kAmd, 20, 0x01, 0x02, 0, 15, " Z-0", "Desna", "Bobcat", nullptr, nullptr},  // the tablet parts
    {kAmd, 20, 0x01, 0x02, 0, 15, " Z-6", "Hondo", "Bobcat", nullptr, nullptr},
    {kAmd, 20, 0x01, 0x02, 0, 15, " C-", "Ontario", "Bobcat", nullptr, nullptr},
    {kAmd, 20, 0x01, 0x02, 0, 15, " G-T4", "Ontario", "Bobcat", nullptr, nullptr},
    {kAmd, 20, 0x01, 0x02, 0, 15, nullptr, "Zacate", "Bobcat", nullptr, nullptr},
    // Kabini's die as a tablet part (A4-1200, A6-1450: Temash) and an Opteron X (Kyoto); Beema's as
    // the A-series 7000 and E-series 7000 (Carrizo-L).
    {kAmd, 22, 0x00, 0x00, 0, 15, " A4-1", "Temash", "Jaguar", nullptr, nullptr},
    {kAmd, 22, 0x00, 0x00, 0, 15, " A6-1", "Temash", "Jaguar", nullptr, nullptr},
    {kAmd, 22, 0x00, 0x00, 0, 15, "Opteron", "Kyoto", "Jaguar", nullptr, nullptr},
    {kAmd, 22, 0x00, 0x00, 0, 15, nullptr, "Kabini", "Jaguar", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, " GX-", "Steppe Eagle", "Puma", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, " Micro-", "Mullins", "Puma", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, " A8-7", "Carrizo-L", "Puma", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, " A6-7", "Carrizo-L", "Puma", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, " A4-7", "Carrizo-L", "Puma", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, " E2-7", "Carrizo-L", "Puma", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, " E1-7", "Carrizo-L", "Puma", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, nullptr, "Beema", "Puma", nullptr, nullptr},
    // The Bulldozer family (family 15h): AMD's revision guides 48931, 51603 and 55370 and its BIOS
    // and kernel developer's guides, model by model.
    {kAmd, 21, 0x01, 0x01, 0, 15, "Processor 62", "Interlagos", "Bulldozer", nullptr, nullptr},
    {kAmd, 21, 0x01, 0x01, 0, 15, "Processor 42", "Valencia", "Bulldozer", nullptr, nullptr},
    {kAmd, 21, 0x01, 0x01, 0, 15, "Processor 32", "Zurich", "Bulldozer", nullptr, nullptr},
    {kAmd, 21, 0x01, 0x01, 0, 15, nullptr, "Zambezi", "Bulldozer", nullptr, nullptr},
    {kAmd, 21, 0x02, 0x02, 0, 15, "Processor 63", "Abu Dhabi", "Piledriver", nullptr, nullptr},
    {kAmd, 21, 0x02, 0x02, 0, 15, "Processor 43", "Seoul", "Piledriver", nullptr, nullptr},
    {kAmd, 21, 0x02, 0x02, 0, 15, "Processor 33", "Delhi", "Piledriver", nullptr, nullptr},
    {kAmd, 21, 0x02, 0x02, 0, 15, nullptr, "Vishera", "Piledriver", nullptr, nullptr},
    {kAmd, 21, 0x10, 0x10, 0, 15, nullptr, "Trinity", "Piledriver", nullptr, nullptr},
    {kAmd, 21, 0x13, 0x13, 0, 15, nullptr, "Richland", "Piledriver", nullptr, nullptr},
    {kAmd, 21, 0x30, 0x30, 0, 15, " RX-", "Bald Eagle", "Steamroller", nullptr, nullptr},
    {kAmd, 21, 0x30, 0x30, 0, 15, nullptr, "Kaveri", "Steamroller", nullptr, nullptr},
    {kAmd, 21, 0x38, 0x38, 0, 15, nullptr, "Godavari", "Steamroller", nullptr, nullptr},
    {kAmd, 21, 0x60, 0x60, 0, 15, "Opteron", "Toronto", "Excavator", nullptr, nullptr},
    {kAmd, 21, 0x60, 0x60, 0, 15, " RX-", "Merlin Falcon", "Excavator", nullptr, nullptr},  // embedded R-series
    {kAmd, 21, 0x60, 0x60, 0, 15, nullptr, "Carrizo", "Excavator", nullptr, nullptr},
    {kAmd, 21, 0x65, 0x65, 0, 15, nullptr, "Bristol Ridge", "Excavator", nullptr, nullptr},
    {kAmd, 21, 0x70, 0x70, 0, 15, " GX-", "Prairie Falcon", "Excavator", nullptr, nullptr},  // embedded G-series
    {kAmd, 21, 0x70, 0x70, 0, 15, nullptr, "Stoney Ridge", "Excavator", nullptr, nullptr},
    // Zen (family 17h): AMD's revision guides for family 17h models 00h-0Fh (55449), 10h-1Fh (55570),
    // 30h-3Fh (56323), 60h-6Fh (56516), 70h-7Fh (56176), A0h-AFh; the dies' products by brand.
    // The embedded parts of each die by their series (AMD's embedded product briefs): EPYC Embedded
    // 3000 Snowy Owl, Ryzen Embedded V1000 Great Horned Owl, R1000 Banded Kestrel, V2000 Grey Hawk.
    {kAmd, 23, 0x01, 0x01, 0, 15, "EPYC 3", "Snowy Owl", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x01, 0x01, 0, 15, "EPYC", "Naples", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x01, 0x01, 0, 15, "Threadripper", "Whitehaven", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x01, 0x01, 0, 15, nullptr, "Summit Ridge", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x08, 0x08, 0, 15, "Threadripper", "Colfax", "Zen+", nullptr, nullptr},
    {kAmd, 23, 0x08, 0x08, 0, 15, nullptr, "Pinnacle Ridge", "Zen+", nullptr, nullptr},
    {kAmd, 23, 0x11, 0x11, 0, 15, "Embedded V1", "Great Horned Owl", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x11, 0x11, 0, 15, nullptr, "Raven Ridge", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x18, 0x18, 0, 15, nullptr, "Picasso", "Zen+", nullptr, nullptr},
    {kAmd, 23, 0x20, 0x20, 0, 15, "Embedded R1", "Banded Kestrel", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x20, 0x20, 0, 15, nullptr, "Dali", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x31, 0x31, 0, 15, "Threadripper", "Castle Peak", "Zen 2", nullptr, nullptr},
    {kAmd, 23, 0x31, 0x31, 0, 15, nullptr, "Rome", "Zen 2", nullptr, nullptr},
    {kAmd, 23, 0x60, 0x60, 0, 15, "Embedded V2", "Grey Hawk", "Zen 2", nullptr, nullptr},
    {kAmd, 23, 0x60, 0x60, 0, 15, nullptr, "Renoir", "Zen 2", nullptr, nullptr},
    {kAmd, 23, 0x68, 0x68, 0, 15, nullptr, "Lucienne", "Zen 2", nullptr, nullptr},
    {kAmd, 23, 0x71, 0x71, 0, 15, nullptr, "Matisse", "Zen 2", nullptr, nullptr},
    {kAmd, 23, 0x90, 0x91, 0, 15, nullptr, "Van Gogh", "Zen 2", nullptr, nullptr},
    {kAmd, 23, 0xA0, 0xA0, 0, 15, nullptr, "Mendocino", "Zen 2", nullptr, nullptr},
    // Semi-custom Zen 2 dies (the desktop kits of models 47h and 84h) whose codenames AMD does not publish.
    {kAmd, 23, 0x47, 0x47, 0, 15, nullptr, nullptr, "Zen 2", nullptr, nullptr},
    {kAmd, 23, 0x84, 0x84, 0, 15, nullptr, nullptr, "Zen 2", nullptr, nullptr},
    // Zen 3 and Zen 4 (family 19h): AMD's revision guides for family 19h models 00h-0Fh (56683),
    // 10h-1Fh (57095), 20h-2Fh (56930), 40h-4Fh, 50h-5Fh (56949), 60h-6Fh, 70h-7Fh, A0h-AFh.
    // Milan-X and Genoa-X are the dies with stacked cache: 96 MB of L3 on each die of cores.
    {kAmd, 25, 0x01, 0x01, 0, 15, "EPYC", "Milan-X", "Zen 3", nullptr, nullptr, {.l3_kb = 98304}},
    {kAmd, 25, 0x00, 0x01, 0, 15, nullptr, "Milan", "Zen 3", nullptr, nullptr},  // model 0: its first samples
    {kAmd, 25, 0x08, 0x08, 0, 15, nullptr, "Chagall", "Zen 3", nullptr, nullptr},
    {kAmd, 25, 0x10, 0x11, 0, 15, "EPYC", "Genoa-X", "Zen 4", nullptr, nullptr, {.l3_kb = 98304}},
    {kAmd, 25, 0x10, 0x11, 0, 15, nullptr, "Genoa", "Zen 4", nullptr, nullptr},
    {kAmd, 25, 0x18, 0x18, 0, 15, nullptr, "Storm Peak", "Zen 4", nullptr, nullptr},
    {kAmd, 25, 0x21, 0x21, 0, 15, nullptr, "Vermeer", "Zen 3", nullptr, nullptr},
    {kAmd, 25, 0x44, 0x44, 0, 15, " 7735", "Rembrandt-R", "Zen 3+", nullptr, nullptr},
    {kAmd, 25, 0x44, 0x44, 0, 15, " 7535", "Rembrandt-R", "Zen 3+", nullptr, nullptr},
    {kAmd, 25, 0x44, 0x44, 0, 15, " 7335", "Rembrandt-R", "Zen 3+", nullptr, nullptr},
    {kAmd, 25, 0x40, 0x44, 0, 15, nullptr, "Rembrandt", "Zen 3+", nullptr, nullptr},
    {kAmd, 25, 0x50, 0x50, 0, 15, " 5825U", "Barcelo", "Zen 3", nullptr, nullptr},
    {kAmd, 25, 0x50, 0x50, 0, 15, " 5625U", "Barcelo", "Zen 3", nullptr, nullptr},
    {kAmd, 25, 0x50, 0x50, 0, 15, " 5425U", "Barcelo", "Zen 3", nullptr, nullptr},
    {kAmd, 25, 0x50, 0x50, 0, 15, nullptr, "Cezanne", "Zen 3", nullptr, nullptr},
    {kAmd, 25, 0x61, 0x61, 0, 15, "HX", "Dragon Range", "Zen 4", nullptr, nullptr},
    {kAmd, 25, 0x61, 0x61, 0, 15, nullptr, "Raphael", "Zen 4", nullptr, nullptr},
    {kAmd, 25, 0x74, 0x74, 0, 15, nullptr, "Phoenix", "Zen 4", nullptr, nullptr},
    {kAmd, 25, 0x75, 0x75, 0, 15, "00G", "Phoenix", "Zen 4", nullptr, nullptr},
    {kAmd, 25, 0x75, 0x75, 0, 15, nullptr, "Hawk Point", "Zen 4", nullptr, nullptr},
    {kAmd, 25, 0x78, 0x78, 0, 15, nullptr, "Phoenix 2", "Zen 4", "Zen 4c", nullptr},
    {kAmd, 25, 0xA0, 0xA0, 0, 15, "EPYC 8", "Siena", "Zen 4c", nullptr, nullptr},
    {kAmd, 25, 0xA0, 0xA0, 0, 15, nullptr, "Bergamo", "Zen 4c", nullptr, nullptr},
    // Zen 5 (family 1Ah): AMD's revision guides for family 1Ah models 00h-0Fh, 10h-1Fh, 20h-2Fh,
    // 40h-4Fh, 60h-6Fh and 70h-7Fh.
    {kAmd, 26, 0x00, 0x0F, 0, 15, "Threadripper", "Shimada Peak", "Zen 5", nullptr, nullptr},
    {kAmd, 26, 0x02, 0x02, 0, 15, nullptr, "Turin", "Zen 5", nullptr, nullptr},
    {kAmd, 26, 0x11, 0x11, 0, 15, nullptr, "Turin Dense", "Zen 5c", nullptr, nullptr},
    {kAmd, 26, 0x24, 0x24, 0, 15, nullptr, "Strix Point", "Zen 5", "Zen 5c", nullptr},
    {kAmd, 26, 0x44, 0x44, 0, 15, "HX", "Fire Range", "Zen 5", nullptr, nullptr},
    {kAmd, 26, 0x44, 0x44, 0, 15, "EPYC", "Grado", "Zen 5", nullptr, nullptr},
    {kAmd, 26, 0x44, 0x44, 0, 15, nullptr, "Granite Ridge", "Zen 5", nullptr, nullptr},
    {kAmd, 26, 0x60, 0x60, 0, 15, nullptr, "Krackan Point", "Zen 5", "Zen 5c", nullptr},
    {kAmd, 26, 0x70, 0x70, 0, 15, nullptr, "Strix Halo", "Zen 5", nullptr, nullptr},

    // Hygon (family 18h): Hygon's Dhyana, built on AMD's Zen (the Linux kernel's hygon support).
    {kHygon, 24, 0x00, 0x00, 0, 15, nullptr, "Dhyana", "Zen", nullptr, nullptr},

    // Centaur's WinChip (family 5): IDT's WinChip C6, WinChip 2 and WinChip 3 datasheets.
    {kCentaur, 5, 0x04, 0x04, 0, 15, nullptr, "C6", "WinChip", nullptr, nullptr},
    {kCentaur, 5, 0x08, 0x08, 0, 15, nullptr, "WinChip 2", "WinChip", nullptr, nullptr},
    {kCentaur, 5, 0x09, 0x09, 0, 15, nullptr, "WinChip 3", "WinChip", nullptr, nullptr},

    // VIA (Centaur, family 6): VIA's C3, C7 and Nano datasheets, which name each core by its design.
    {kCentaur, 6, 0x06, 0x06, 0, 15, nullptr, "Samuel", "C5A", nullptr, nullptr},
    {kCentaur, 6, 0x07, 0x07, 0, 7, nullptr, "Samuel 2", "C5B", nullptr, nullptr},
    {kCentaur, 6, 0x07, 0x07, 8, 15, nullptr, "Ezra", "C5C", nullptr, nullptr},
    {kCentaur, 6, 0x08, 0x08, 0, 15, nullptr, "Ezra-T", "C5N", nullptr, nullptr},
    {kCentaur, 6, 0x09, 0x09, 0, 7, nullptr, "Nehemiah", "C5XL", nullptr, nullptr},
    {kCentaur, 6, 0x09, 0x09, 8, 15, nullptr, "Nehemiah", "C5P", nullptr, nullptr},
    {kCentaur, 6, 0x0A, 0x0A, 0, 15, nullptr, "Esther", "C5J", nullptr, nullptr},
    {kCentaur, 6, 0x0D, 0x0D, 0, 15, nullptr, "Esther", "C5J", nullptr, nullptr},
    // Zhaoxin (Centaur or Shanghai): Zhaoxin's product pages, each generation named after its codename.
    {kCentaur, 6, 0x0F, 0x0F, 0, 15, "ZHAOXIN", "ZhangJiang", "ZhangJiang", nullptr, nullptr},
    {kCentaur, 6, 0x0F, 0x0F, 0, 15, nullptr, "Isaiah", "Isaiah", nullptr, nullptr},
    {kZhaoxin, 6, 0x19, 0x19, 0, 15, "ZX-C", "ZhangJiang", "ZhangJiang", nullptr, nullptr},
    {kCentaur, 7, 0x1B, 0x1B, 0, 15, nullptr, "WuDaoKou", "WuDaoKou", nullptr, nullptr},
    {kZhaoxin, 7, 0x1B, 0x1B, 0, 15, nullptr, "WuDaoKou", "WuDaoKou", nullptr, nullptr},
    {kCentaur, 7, 0x3B, 0x3B, 0, 15, nullptr, "LuJiaZui", "LuJiaZui", nullptr, nullptr},
    {kZhaoxin, 7, 0x3B, 0x3B, 0, 15, nullptr, "LuJiaZui", "LuJiaZui", nullptr, nullptr},
    {kCentaur, 7, 0x5B, 0x5B, 0, 15, nullptr, "YongFeng", "YongFeng", nullptr, nullptr},
    {kZhaoxin, 7, 0x5B, 0x5B, 0, 15, nullptr, "YongFeng", "YongFeng", nullptr, nullptr},
    // Zhaoxin's own processor models for QEMU: ShiJiDaDao, the client part (KX-7000) model 6Bh, the
    // server part (KH-50000) model 7Bh.
    {kCentaur, 7, 0x6B, 0x6B, 0, 15, nullptr, "ShiJiDaDao", "ShiJiDaDao", nullptr, nullptr},
    {kZhaoxin, 7, 0x6B, 0x6B, 0, 15, nullptr, "ShiJiDaDao", "ShiJiDaDao", nullptr, nullptr},
    {kCentaur, 7, 0x7B, 0x7B, 0, 15, nullptr, "ShiJiDaDao", "ShiJiDaDao", nullptr, nullptr},
    {kZhaoxin, 7, 0x7B, 0x7B, 0, 15, nullptr, "ShiJiDaDao", "ShiJiDaDao", nullptr, nullptr},
};

// Where `part` stands in `text` from `from` on, compared without case; npos when nowhere.
std::size_t find_folded(std::string_view text, std::string_view part, std::size_t from) {
  // The cast to unsigned char comes first because std::tolower is undefined for negative values
  // other than EOF, and a brand byte above 7Fh is negative where char is signed. Both sides are
  // folded, so table texts may be written in whatever case reads best.
  auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  // The bound is written as a sum, not as text.size() - part.size(), which would wrap round to a
  // huge unsigned value for a part longer than the text. As it stands such a part gives no turn of
  // the loop and the answer is npos. The last start tried is the one where the part ends exactly
  // at the end of the text.
  for (std::size_t at = from; at + part.size() <= text.size(); ++at) {
    // The count starts again at zero for each start position, and the comparison stops at the
    // first character that differs. The index at + i stays inside the text because the loop bound
    // already leaves room for the whole part.
    std::size_t i = 0;
    while (i < part.size() && fold(text[at + i]) == fold(part[i])) ++i;
    // All characters agreed, so this is the leftmost place at or after `from`; brand_fits depends
    // on its being the leftmost. An empty part agrees at once and is found at `from` itself,
    // provided `from` is not past the end of the text.
    if (i == part.size()) return at;
  }
  // npos is the only sign of failure. Position 0 is a real find, so callers have to compare with
  // npos and not test the result for zero.
  return std::string_view::npos;
}

// A row's brand text: its pieces between '*' stand in the brand in that order ("Xeon*E54").
bool brand_fits(std::string_view brand, std::string_view pattern) {
  // The place in the brand where the next piece may begin. It only moves forward, which is what
  // makes the pieces appear in order. Taking the leftmost find for each piece leaves the most text
  // for those after it, so the loop never has to go back and try a later find.
  std::size_t at = 0;
  while (true) {
    // For "Xeon*E54" the first turn finds the star at 4 and the second, with "E54" left, finds
    // none. The star is looked for in what remains of the pattern, so its position counts from the
    // current piece and not from the start of the row's text.
    const std::size_t star = pattern.find('*');
    // With no star left, star is npos and substr takes everything that remains, so the last piece
    // needs no case of its own. A pattern without a star is simply one piece and works as a plain
    // search for a substring.
    const std::string_view piece = pattern.substr(0, star);
    // Spaces in a piece count like any other character. " E6" needs a blank before the E, so it
    // finds a part number that starts there and not the same letters inside a longer word; " M "
    // likewise needs the letter to stand alone.
    at = find_folded(brand, piece, at);
    // One missing piece refuses the whole pattern. An empty brand therefore fits no pattern with a
    // letter or digit in it, and such a package can only reach rows whose brand field is null.
    if (at == std::string_view::npos) return false;
    // Steps past the piece just found, so that the next one can't reuse its characters. In
    // "Intel(R) Xeon(R) CPU E5450" the piece "Xeon" is found at 9, at becomes 13, and "E54" is
    // then looked for from there on and found at 21.
    at += piece.size();
    // This was the last piece and it was found, so the pattern fits; whatever follows it in the
    // brand doesn't matter. The test has to come before the pattern is shortened below, because
    // star + 1 would wrap to 0 for npos and the loop would repeat the same piece.
    if (star == std::string_view::npos) return true;
    // Drops the piece together with its star. The star was found inside the pattern, so star + 1
    // is at most its size, which remove_prefix requires. A pattern ending in a star leaves an
    // empty last piece, which is found at once.
    pattern.remove_prefix(star + 1);
  }
}

// Picks the row's core name for one class of core. The row for model C5h gives Lion Cove for
// performance, Skymont for efficiency and Crestmont for low-power efficiency. The result points at
// the table's own text and is null when the row names no core of that class, so the caller has to
// test it before building a string.
const char* kind_core(const IDENTITY_ROW& row, KIND_CLASS cls) {
  switch (cls) {
    // On a row with one core design this field holds that design whatever its character: Sierra
    // Forest's row has Crestmont here and nulls in the other two. Such a row therefore answers
    // only for the performance class when a package lists its kinds.
    case KIND_CLASS::performance: return row.core;
    case KIND_CLASS::efficiency: return row.efficiency;
    // Kept apart from the efficiency field because the two can differ within one row, as Skymont
    // and Crestmont do for model C5h. Where they are the same design, as for Meteor Lake, the name
    // is written in both fields, since there is no falling back from one to the other.
    case KIND_CLASS::lp_efficiency: return row.lp_efficiency;
    default: return nullptr;  // a kind number the vendors have not defined
  }
}

// The size in KiB of the package's unified (or data) cache of `level`; 0 when it has none.
uint32_t cache_kb(const CPU_PKG& pkg, uint8_t level) {
  uint32_t kb = 0;
  for (const CACHE_INFO& c : pkg.cache_rows())
    if (c.level == level && (c.type == kUnifiedCache || c.type == kDataCache)) kb = std::max(kb, c.size);
  return kb;
}

bool size_fits(int32_t asked, uint32_t kb) {
  if (asked == kAnyCache) return true;
  if (asked == kSomeCache) return kb != 0;
  return kb == static_cast<uint32_t>(asked);
}

bool stated_fits(const CPU_PKG& pkg, const IDENTITY_STATED& s) {
  return size_fits(s.l2_kb, cache_kb(pkg, 2)) && size_fits(s.l3_kb, cache_kb(pkg, 3)) &&
         (s.cores == 0 || pkg.coreMax == s.cores);
}

}  // namespace

// Hands out the whole table in search order. The array has static storage, so the span and the
// pointers in its rows stay valid for the whole run. A reader who looks for a processor in it has
// to keep the order and take the first fit, because rows overlap on purpose.
std::span<const IDENTITY_ROW> identity_rows() { return kRows; }

const IDENTITY_ROW* find_identity(const CPU_PKG& pkg) {
  const std::optional<REG32> leaf1 = recorded_answer(pkg, 1);
  if (!leaf1) return nullptr;
  const Vendor vendor = vendor_rules(pkg).vendor;
  if (vendor == Vendor::other) return nullptr;  // no vendor's list to look in
  const SIGNATURE sig = signature(leaf1->eax);
  const std::string brand = pkg.brand();
  if (brand.rfind(kBaselineBrandStem, 0) == 0) return nullptr;
  for (const IDENTITY_ROW& row : kRows) {
    if (vendor != row.vendor || sig.display_family != row.family) continue;
    if (sig.display_model < row.model_first || sig.display_model > row.model_last) continue;
    if (sig.stepping < row.stepping_first || sig.stepping > row.stepping_last) continue;
    if (row.brand != nullptr && !brand_fits(brand, row.brand)) continue;
    if (!stated_fits(pkg, row.stated)) continue;
    return &row;
  }
  return nullptr;
}

std::optional<std::string> codename_of(const IDENTITY_ROW* row) {
  if (row == nullptr || row->codename == nullptr) return std::nullopt;
  return std::string(row->codename);
}

std::optional<std::string> microarchitecture_of(const IDENTITY_ROW* row, const CPU_PKG& pkg, const CPU_PKG& kind) {
  if (row == nullptr || row->core == nullptr) return std::nullopt;
  if (!pkg.kinds.empty()) {
    const char* core = kind_core(*row, kind.kind.cls);
    return core ? std::optional<std::string>(core) : std::nullopt;
  }
  // Intel's hybrid parts say which kind each core is; a package of one kind there has only the first.
  // Other vendors' parts may hold both without telling them apart.
  if (row->efficiency != nullptr && row->vendor != kIntel) return std::string(row->core) + " + " + row->efficiency;
  return std::string(row->core);
}

std::optional<std::string> codename(const CPU_PKG& pkg) { return codename_of(find_identity(pkg)); }

std::optional<std::string> microarchitecture(const CPU_PKG& pkg, const CPU_PKG& kind) {
  return microarchitecture_of(find_identity(pkg), pkg, kind);
}
