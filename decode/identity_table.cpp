#include "decode/identity_table.h"

#include "capture/recorded_rows.h"

#include <cctype>

namespace {

constexpr const char* kIntel = "GenuineIntel";
constexpr const char* kAmd = "AuthenticAMD";
constexpr const char* kHygon = "HygonGenuine";
constexpr const char* kCentaur = "CentaurHauls";
constexpr const char* kShanghai = "  Shanghai  ";  // Zhaoxin's own vendor string

// vendor, family, models, steppings, brand, codename, cores, efficiency cores, low-power cores.
constexpr IDENTITY_ROW kRows[] = {
    // A hypervisor's made-up processor borrows a signature; the product it names does not exist.
    {kIntel, 6, 0x00, 0xFF, 0, 15, "QEMU Virtual CPU", nullptr, nullptr, nullptr, nullptr},
    {kAmd, 6, 0x00, 0xFF, 0, 15, "QEMU Virtual CPU", nullptr, nullptr, nullptr, nullptr},
    {kAmd, 15, 0x00, 0xFF, 0, 15, "QEMU Virtual CPU", nullptr, nullptr, nullptr, nullptr},

    // Intel P6 family (family 6): Intel's "Intel Architecture and Processor Identification With CPUID
    // Model and Family Numbers" and the processors' specification updates.
    {kIntel, 6, 0x01, 0x01, 0, 15, nullptr, "P6", "P6", nullptr, nullptr},
    {kIntel, 6, 0x03, 0x03, 0, 15, nullptr, "Klamath", "P6", nullptr, nullptr},
    {kIntel, 6, 0x05, 0x05, 0, 15, nullptr, "Deschutes", "P6", nullptr, nullptr},
    {kIntel, 6, 0x06, 0x06, 10, 10, nullptr, "Dixon", "P6", nullptr, nullptr},
    {kIntel, 6, 0x06, 0x06, 0, 15, nullptr, "Mendocino", "P6", nullptr, nullptr},
    {kIntel, 6, 0x07, 0x07, 0, 15, nullptr, "Katmai", "P6", nullptr, nullptr},
    {kIntel, 6, 0x08, 0x08, 0, 15, nullptr, "Coppermine", "P6", nullptr, nullptr},
    {kIntel, 6, 0x0B, 0x0B, 0, 15, nullptr, "Tualatin", "P6", nullptr, nullptr},
    // Pentium M and its successors: the same document; model numbers as the Linux kernel's
    // arch/x86/include/asm/intel-family.h names them. The Core 2 models are each many products, told
    // apart by the letter and digits of the part number (Intel's Core 2 and Xeon 3000/5000
    // specification updates); a part whose number says nothing more keeps its die's name.
    {kIntel, 6, 0x09, 0x09, 0, 15, nullptr, "Banias", "Pentium M", nullptr, nullptr},
    {kIntel, 6, 0x0D, 0x0D, 0, 15, nullptr, "Dothan", "Pentium M", nullptr, nullptr},
    {kIntel, 6, 0x0E, 0x0E, 0, 15, nullptr, "Yonah", "Enhanced Pentium M", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, " Q6", "Kentsfield", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Quad", "Kentsfield", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon*X32", "Kentsfield", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon*E53", "Clovertown", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon*L53", "Clovertown", "Core", nullptr, nullptr},
    {kIntel, 6, 0x0F, 0x0F, 0, 15, "Xeon*X53", "Clovertown", "Core", nullptr, nullptr},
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
    {kIntel, 6, 0x1E, 0x1E, 0, 15, " Q ", "Clarksfield", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x1E, 0x1E, 0, 15, " X 9", "Clarksfield", "Nehalem", nullptr, nullptr},
    {kIntel, 6, 0x1E, 0x1E, 0, 15, nullptr, "Lynnfield", "Nehalem", nullptr, nullptr},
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
    {kIntel, 6, 0x3C, 0x3C, 0, 15, nullptr, "Haswell", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x45, 0x45, 0, 15, nullptr, "Haswell-ULT", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x46, 0x46, 0, 15, nullptr, "Crystal Well", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3F, 0x3F, 4, 4, "Xeon", "Haswell-EX", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3F, 0x3F, 0, 15, "Xeon", "Haswell-EP", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3F, 0x3F, 0, 15, nullptr, "Haswell-E", "Haswell", nullptr, nullptr},
    {kIntel, 6, 0x3D, 0x3D, 0, 15, "5Y", "Broadwell-Y", "Broadwell", nullptr, nullptr},
    {kIntel, 6, 0x3D, 0x3D, 0, 15, nullptr, "Broadwell-U", "Broadwell", nullptr, nullptr},
    {kIntel, 6, 0x47, 0x47, 0, 15, nullptr, "Broadwell-H", "Broadwell", nullptr, nullptr},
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
    {kIntel, 6, 0x8C, 0x8C, 0, 15, nullptr, "Tiger Lake", "Willow Cove", nullptr, nullptr},
    {kIntel, 6, 0x8D, 0x8D, 0, 15, nullptr, "Tiger Lake-H", "Willow Cove", nullptr, nullptr},
    {kIntel, 6, 0xA7, 0xA7, 0, 15, nullptr, "Rocket Lake", "Cypress Cove", nullptr, nullptr},
    // Hybrid clients: intel-family.h and Intel's product briefs, which name the cores of each kind.
    // Model BFh is the Alder Lake die sold as 13th generation, so its cores are Alder Lake's.
    {kIntel, 6, 0x8A, 0x8A, 0, 15, nullptr, "Lakefield", "Sunny Cove", "Tremont", nullptr},
    {kIntel, 6, 0x97, 0x97, 0, 15, nullptr, "Alder Lake-S", "Golden Cove", "Gracemont", nullptr},
    {kIntel, 6, 0x9A, 0x9A, 0, 15, nullptr, "Alder Lake-P", "Golden Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xB7, 0xB7, 0, 15, "HX", "Raptor Lake-HX", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xB7, 0xB7, 0, 15, "-14", "Raptor Lake-S Refresh", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xB7, 0xB7, 0, 15, nullptr, "Raptor Lake-S", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xBA, 0xBA, 0, 15, nullptr, "Raptor Lake-P", "Raptor Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xBF, 0xBF, 0, 15, nullptr, "Raptor Lake-S", "Golden Cove", "Gracemont", nullptr},
    {kIntel, 6, 0xAA, 0xAA, 0, 15, nullptr, "Meteor Lake", "Redwood Cove", "Crestmont", "Crestmont"},
    {kIntel, 6, 0xB5, 0xB5, 0, 15, nullptr, "Arrow Lake-U", "Redwood Cove", "Crestmont", "Crestmont"},
    {kIntel, 6, 0xC5, 0xC5, 0, 15, nullptr, "Arrow Lake-H", "Lion Cove", "Skymont", "Crestmont"},
    {kIntel, 6, 0xC6, 0xC6, 0, 15, nullptr, "Arrow Lake-S", "Lion Cove", "Skymont", nullptr},
    {kIntel, 6, 0xBD, 0xBD, 0, 15, nullptr, "Lunar Lake", "Lion Cove", "Skymont", "Skymont"},
    {kIntel, 6, 0xCC, 0xCC, 0, 15, nullptr, "Panther Lake", "Cougar Cove", "Darkmont", "Darkmont"},
    // Xeon Scalable after Cascade Lake: intel-family.h.
    {kIntel, 6, 0x8F, 0x8F, 0, 15, nullptr, "Sapphire Rapids", "Golden Cove", nullptr, nullptr},
    {kIntel, 6, 0xCF, 0xCF, 0, 15, nullptr, "Emerald Rapids", "Raptor Cove", nullptr, nullptr},
    {kIntel, 6, 0xAD, 0xAD, 0, 15, nullptr, "Granite Rapids", "Redwood Cove", nullptr, nullptr},
    {kIntel, 6, 0xAE, 0xAE, 0, 15, nullptr, "Granite Rapids-D", "Redwood Cove", nullptr, nullptr},
    {kIntel, 6, 0xAF, 0xAF, 0, 15, nullptr, "Sierra Forest", "Crestmont", nullptr, nullptr},
    {kIntel, 6, 0xDD, 0xDD, 0, 15, nullptr, "Clearwater Forest", "Darkmont", nullptr, nullptr},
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
    {kIntel, 6, 0x4D, 0x4D, 0, 15, nullptr, "Avoton", "Silvermont", nullptr, nullptr},
    {kIntel, 6, 0x4C, 0x4C, 0, 15, "Atom", "Cherry Trail", "Airmont", nullptr, nullptr},
    {kIntel, 6, 0x4C, 0x4C, 0, 15, nullptr, "Braswell", "Airmont", nullptr, nullptr},
    {kIntel, 6, 0x5A, 0x5A, 0, 15, nullptr, "Moorefield", "Airmont", nullptr, nullptr},
    // Model 75h is an Airmont core that Intel made for other makers' chips; their codenames are theirs.
    {kIntel, 6, 0x75, 0x75, 0, 15, nullptr, nullptr, "Airmont", nullptr, nullptr},
    {kIntel, 6, 0x5C, 0x5C, 0, 15, nullptr, "Apollo Lake", "Goldmont", nullptr, nullptr},
    {kIntel, 6, 0x5F, 0x5F, 0, 15, nullptr, "Denverton", "Goldmont", nullptr, nullptr},
    {kIntel, 6, 0x7A, 0x7A, 0, 15, nullptr, "Gemini Lake", "Goldmont Plus", nullptr, nullptr},
    {kIntel, 6, 0x86, 0x86, 0, 15, nullptr, "Snow Ridge", "Tremont", nullptr, nullptr},
    {kIntel, 6, 0x96, 0x96, 0, 15, nullptr, "Elkhart Lake", "Tremont", nullptr, nullptr},
    {kIntel, 6, 0x9C, 0x9C, 0, 15, nullptr, "Jasper Lake", "Tremont", nullptr, nullptr},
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
    {kIntel, 15, 0x00, 0x01, 0, 15, nullptr, "Willamette", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x02, 0x02, 0, 15, nullptr, "Northwood", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x04, 0x04, 0, 15, "Pentium(R) D", "Smithfield", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x03, 0x04, 0, 15, nullptr, "Prescott", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x06, 0x06, 0, 15, "Pentium(R) D", "Presler", "NetBurst", nullptr, nullptr},
    {kIntel, 15, 0x06, 0x06, 0, 15, nullptr, "Cedar Mill", "NetBurst", nullptr, nullptr},

    // AMD K7 (family 6): AMD's Athlon and Duron processor model data sheets and revision guides.
    {kAmd, 6, 0x01, 0x01, 0, 15, nullptr, "Argon", "K7", nullptr, nullptr},
    {kAmd, 6, 0x02, 0x02, 0, 15, nullptr, "Pluto/Orion", "K7", nullptr, nullptr},
    {kAmd, 6, 0x03, 0x03, 0, 15, nullptr, "Spitfire", "K7", nullptr, nullptr},
    {kAmd, 6, 0x04, 0x04, 0, 15, nullptr, "Thunderbird", "K7", nullptr, nullptr},
    {kAmd, 6, 0x06, 0x06, 0, 15, nullptr, "Palomino", "K7", nullptr, nullptr},
    {kAmd, 6, 0x07, 0x07, 0, 15, nullptr, "Morgan", "K7", nullptr, nullptr},
    {kAmd, 6, 0x08, 0x08, 0, 15, "Duron", "Applebred", "K7", nullptr, nullptr},
    {kAmd, 6, 0x08, 0x08, 0, 15, nullptr, "Thoroughbred", "K7", nullptr, nullptr},
    {kAmd, 6, 0x0A, 0x0A, 0, 15, nullptr, "Barton", "K7", nullptr, nullptr},
    // AMD K8 (family 0Fh): AMD's "Revision Guide for AMD Athlon 64 and AMD Opteron Processors" (25759)
    // and "Revision Guide for AMD NPT Family 0Fh Processors" (33610); each model is one socket and
    // revision, its products told apart by brand.
    {kAmd, 15, 0x04, 0x04, 0, 15, nullptr, "ClawHammer", "K8", nullptr, nullptr},
    {kAmd, 15, 0x05, 0x05, 0, 15, nullptr, "SledgeHammer", "K8", nullptr, nullptr},
    {kAmd, 15, 0x1C, 0x1C, 0, 15, "Mobile AMD Sempron", "Sonora", "K8", nullptr, nullptr},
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
    {kAmd, 15, 0x43, 0x43, 0, 15, "Opteron", "Santa Ana", "K8", nullptr, nullptr},
    {kAmd, 15, 0x43, 0x43, 0, 15, nullptr, "Windsor", "K8", nullptr, nullptr},
    {kAmd, 15, 0x4C, 0x4C, 0, 15, "Sempron", "Keene", "K8", nullptr, nullptr},
    {kAmd, 15, 0x6B, 0x6B, 0, 15, nullptr, "Brisbane", "K8", nullptr, nullptr},
    {kAmd, 15, 0x7F, 0x7F, 0, 15, "Sempron", "Sparta", "K8", nullptr, nullptr},
    {kAmd, 15, 0x7F, 0x7F, 0, 15, nullptr, "Lima", "K8", nullptr, nullptr},
    // Every family 0Fh processor of AMD's is a K8: the family is the microarchitecture's own number.
    {kAmd, 15, 0x00, 0xFF, 0, 15, nullptr, nullptr, "K8", nullptr, nullptr},
    // AMD K10 (family 10h): AMD's "Revision Guide for AMD Family 10h Processors" (41322); the
    // products of one die by their brand.
    {kAmd, 16, 0x02, 0x02, 0, 15, "Opteron", "Barcelona", "K10", nullptr, nullptr},
    {kAmd, 16, 0x02, 0x02, 0, 15, "Triple-Core", "Toliman", "K10", nullptr, nullptr},
    {kAmd, 16, 0x02, 0x02, 0, 15, "Athlon", "Kuma", "K10", nullptr, nullptr},
    {kAmd, 16, 0x02, 0x02, 0, 15, nullptr, "Agena", "K10", nullptr, nullptr},
    {kAmd, 16, 0x04, 0x04, 0, 15, "Opteron", "Shanghai", "K10", nullptr, nullptr},
    {kAmd, 16, 0x04, 0x04, 0, 15, " X3 ", "Heka", "K10", nullptr, nullptr},
    {kAmd, 16, 0x04, 0x04, 0, 15, " X2 ", "Callisto", "K10", nullptr, nullptr},
    {kAmd, 16, 0x04, 0x04, 0, 15, nullptr, "Deneb", "K10", nullptr, nullptr},
    {kAmd, 16, 0x05, 0x05, 0, 15, " X3 ", "Rana", "K10", nullptr, nullptr},
    {kAmd, 16, 0x05, 0x05, 0, 15, nullptr, "Propus", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, "Sempron", "Sargas", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, " II P", "Champlain", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, " II N", "Champlain", "K10", nullptr, nullptr},
    {kAmd, 16, 0x06, 0x06, 0, 15, nullptr, "Regor", "K10", nullptr, nullptr},
    {kAmd, 16, 0x08, 0x08, 0, 15, "Processor 41", "Lisbon", "K10", nullptr, nullptr},
    {kAmd, 16, 0x08, 0x08, 0, 15, nullptr, "Istanbul", "K10", nullptr, nullptr},
    {kAmd, 16, 0x09, 0x09, 0, 15, nullptr, "Magny-Cours", "K10", nullptr, nullptr},
    {kAmd, 16, 0x0A, 0x0A, 0, 15, " X4 ", "Zosma", "K10", nullptr, nullptr},
    {kAmd, 16, 0x0A, 0x0A, 0, 15, nullptr, "Thuban", "K10", nullptr, nullptr},
    {kAmd, 16, 0x00, 0xFF, 0, 15, nullptr, nullptr, "K10", nullptr, nullptr},  // family 10h is K10's own
    // Families 11h and 12h: AMD's revision guides 41788 and 44739 (a K8 core with K10's power
    // management; Llano's K10 cores).
    {kAmd, 17, 0x03, 0x03, 0, 15, nullptr, "Griffin", "K8", nullptr, nullptr},
    {kAmd, 18, 0x01, 0x01, 0, 15, nullptr, "Llano", "K10", nullptr, nullptr},
    // Bobcat and Jaguar (families 14h and 16h): AMD's revision guides 47534, 51810 and 55072.
    {kAmd, 20, 0x01, 0x02, 0, 15, " C-", "Ontario", "Bobcat", nullptr, nullptr},
    {kAmd, 20, 0x01, 0x02, 0, 15, " G-T4", "Ontario", "Bobcat", nullptr, nullptr},
    {kAmd, 20, 0x01, 0x02, 0, 15, nullptr, "Zacate", "Bobcat", nullptr, nullptr},
    {kAmd, 22, 0x00, 0x00, 0, 15, nullptr, "Kabini", "Jaguar", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, " GX-", "Steppe Eagle", "Puma", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, " Micro-", "Mullins", "Puma", nullptr, nullptr},
    {kAmd, 22, 0x30, 0x30, 0, 15, nullptr, "Beema", "Puma", nullptr, nullptr},
    // The Bulldozer family (family 15h): AMD's revision guides 48931, 51603 and 55370 and its BIOS
    // and kernel developer's guides, model by model.
    {kAmd, 21, 0x01, 0x01, 0, 15, "Processor 62", "Interlagos", "Bulldozer", nullptr, nullptr},
    {kAmd, 21, 0x01, 0x01, 0, 15, "Processor 42", "Valencia", "Bulldozer", nullptr, nullptr},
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
    {kAmd, 21, 0x60, 0x60, 0, 15, nullptr, "Carrizo", "Excavator", nullptr, nullptr},
    {kAmd, 21, 0x65, 0x65, 0, 15, nullptr, "Bristol Ridge", "Excavator", nullptr, nullptr},
    {kAmd, 21, 0x70, 0x70, 0, 15, nullptr, "Stoney Ridge", "Excavator", nullptr, nullptr},
    // Zen (family 17h): AMD's revision guides for family 17h models 00h-0Fh (55449), 10h-1Fh (55570),
    // 30h-3Fh (56323), 60h-6Fh (56516), 70h-7Fh (56176), A0h-AFh; the dies' products by brand.
    {kAmd, 23, 0x01, 0x01, 0, 15, "EPYC", "Naples", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x01, 0x01, 0, 15, "Threadripper", "Whitehaven", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x01, 0x01, 0, 15, nullptr, "Summit Ridge", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x08, 0x08, 0, 15, "Threadripper", "Colfax", "Zen+", nullptr, nullptr},
    {kAmd, 23, 0x08, 0x08, 0, 15, nullptr, "Pinnacle Ridge", "Zen+", nullptr, nullptr},
    {kAmd, 23, 0x11, 0x11, 0, 15, nullptr, "Raven Ridge", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x18, 0x18, 0, 15, nullptr, "Picasso", "Zen+", nullptr, nullptr},
    {kAmd, 23, 0x20, 0x20, 0, 15, nullptr, "Dali", "Zen", nullptr, nullptr},
    {kAmd, 23, 0x31, 0x31, 0, 15, "Threadripper", "Castle Peak", "Zen 2", nullptr, nullptr},
    {kAmd, 23, 0x31, 0x31, 0, 15, nullptr, "Rome", "Zen 2", nullptr, nullptr},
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
    {kAmd, 25, 0x01, 0x01, 0, 15, nullptr, "Milan", "Zen 3", nullptr, nullptr},
    {kAmd, 25, 0x08, 0x08, 0, 15, nullptr, "Chagall", "Zen 3", nullptr, nullptr},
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
    {kAmd, 26, 0x02, 0x02, 0, 15, nullptr, "Turin", "Zen 5", nullptr, nullptr},
    {kAmd, 26, 0x11, 0x11, 0, 15, nullptr, "Turin Dense", "Zen 5c", nullptr, nullptr},
    {kAmd, 26, 0x24, 0x24, 0, 15, nullptr, "Strix Point", "Zen 5", "Zen 5c", nullptr},
    {kAmd, 26, 0x44, 0x44, 0, 15, nullptr, "Granite Ridge", "Zen 5", nullptr, nullptr},
    {kAmd, 26, 0x60, 0x60, 0, 15, nullptr, "Krackan Point", "Zen 5", "Zen 5c", nullptr},
    {kAmd, 26, 0x70, 0x70, 0, 15, nullptr, "Strix Halo", "Zen 5", nullptr, nullptr},

    // Hygon (family 18h): Hygon's Dhyana, built on AMD's Zen (the Linux kernel's hygon support).
    {kHygon, 24, 0x00, 0x00, 0, 15, nullptr, "Dhyana", "Zen", nullptr, nullptr},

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
    {kShanghai, 6, 0x19, 0x19, 0, 15, "ZX-C", "ZhangJiang", "ZhangJiang", nullptr, nullptr},
    {kCentaur, 7, 0x1B, 0x1B, 0, 15, nullptr, "WuDaoKou", "WuDaoKou", nullptr, nullptr},
    {kShanghai, 7, 0x1B, 0x1B, 0, 15, nullptr, "WuDaoKou", "WuDaoKou", nullptr, nullptr},
    {kCentaur, 7, 0x3B, 0x3B, 0, 15, nullptr, "LuJiaZui", "LuJiaZui", nullptr, nullptr},
    {kShanghai, 7, 0x3B, 0x3B, 0, 15, nullptr, "LuJiaZui", "LuJiaZui", nullptr, nullptr},
    {kCentaur, 7, 0x5B, 0x5B, 0, 15, nullptr, "YongFeng", "YongFeng", nullptr, nullptr},
    {kShanghai, 7, 0x5B, 0x5B, 0, 15, nullptr, "YongFeng", "YongFeng", nullptr, nullptr},
};

// Where `part` stands in `text` from `from` on, compared without case; npos when nowhere.
std::size_t find_folded(std::string_view text, std::string_view part, std::size_t from) {
  auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  for (std::size_t at = from; at + part.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < part.size() && fold(text[at + i]) == fold(part[i])) ++i;
    if (i == part.size()) return at;
  }
  return std::string_view::npos;
}

// A row's brand text: its pieces between '*' stand in the brand in that order ("Xeon*E54").
bool brand_fits(std::string_view brand, std::string_view pattern) {
  std::size_t at = 0;
  while (true) {
    const std::size_t star = pattern.find('*');
    const std::string_view piece = pattern.substr(0, star);
    at = find_folded(brand, piece, at);
    if (at == std::string_view::npos) return false;
    at += piece.size();
    if (star == std::string_view::npos) return true;
    pattern.remove_prefix(star + 1);
  }
}

const char* kind_core(const IDENTITY_ROW& row, KIND_CLASS cls) {
  switch (cls) {
    case KIND_CLASS::performance: return row.core;
    case KIND_CLASS::efficiency: return row.efficiency;
    case KIND_CLASS::lp_efficiency: return row.lp_efficiency;
    default: return nullptr;  // a kind number the vendors have not defined
  }
}

}  // namespace

std::span<const IDENTITY_ROW> identity_rows() { return kRows; }

uint32_t identity_model(std::string_view vendor, uint32_t eax1) {
  const SIGNATURE sig = signature(eax1);
  const bool zhaoxin = vendor == kCentaur || vendor == kShanghai;
  return zhaoxin && sig.family == 7 ? bits(eax1, 19, 16) * 16 + sig.model : sig.display_model;
}

const IDENTITY_ROW* find_identity(const CPU_PKG& pkg) {
  const std::optional<REG32> leaf1 = recorded_answer(pkg, 1);
  if (!leaf1) return nullptr;
  const std::string vendor = vendor_bytes(pkg);
  const uint32_t eax1 = leaf1->eax;
  const SIGNATURE sig = signature(eax1);
  const uint32_t model = identity_model(vendor, eax1);
  const std::string brand = pkg.brand();
  if (brand.rfind(kBaselineBrandStem, 0) == 0) return nullptr;
  for (const IDENTITY_ROW& row : kRows) {
    if (vendor != row.vendor || sig.display_family != row.family) continue;
    if (model < row.model_first || model > row.model_last) continue;
    if (sig.stepping < row.stepping_first || sig.stepping > row.stepping_last) continue;
    if (row.brand != nullptr && !brand_fits(brand, row.brand)) continue;
    return &row;
  }
  return nullptr;
}

std::optional<std::string> codename(const CPU_PKG& pkg) {
  const IDENTITY_ROW* row = find_identity(pkg);
  if (row == nullptr || row->codename == nullptr) return std::nullopt;
  return std::string(row->codename);
}

std::optional<std::string> microarchitecture(const CPU_PKG& pkg, const CPU_PKG& kind) {
  const IDENTITY_ROW* row = find_identity(pkg);
  if (row == nullptr || row->core == nullptr) return std::nullopt;
  if (!pkg.kinds.empty()) {
    const char* core = kind_core(*row, kind.kind.cls);
    return core ? std::optional<std::string>(core) : std::nullopt;
  }
  // Intel's hybrid parts say which kind each core is; a package of one kind there has only the first.
  // Other vendors' parts may hold both without telling them apart.
  if (row->efficiency != nullptr && vendor_bytes(pkg) != kIntel) return std::string(row->core) + " + " + row->efficiency;
  return std::string(row->core);
}
