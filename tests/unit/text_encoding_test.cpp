// The file encodings byte for byte, and the brand's raw bytes through each.
#include <gtest/gtest.h>

#include "capture/cpu_pkg.h"
#include "base/text_encoding.h"
#include "base/text_format.h"
#include "tests/unit/host_files.h"

namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (const int b : list) s += static_cast<char>(b);
  return s;
}

TEST(TextEncoding, WideIsBomThenUtf16LeWithCrLf) {
  EXPECT_EQ(file_bytes("現A\n", Encoding::wide, host_files()), bytes({0xFF, 0xFE, 0xFE, 0x73, 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00}));
  EXPECT_EQ(file_bytes("", Encoding::wide, host_files()), bytes({0xFF, 0xFE}));
}

// The wide file takes runs of ASCII eight bytes at a time: a newline, a mark, a malformed sequence or a
// brand byte at every offset of such a run must give what the character-by-character way gives.
TEST(TextEncoding, WideGivesTheSameUnitsWhereverARunOfAsciiStops) {
  const char brand[] = "\xE9";
  const std::string stops[] = {"\n", "現", "\xE3\x81X", "\xFF", "\xF0\x9F\x98\x80", brand_bytes_to_text(brand, 1), "\n\n"};
  for (const std::string& stop : stops) {
    for (std::size_t offset = 0; offset < 17; ++offset) {
      const std::string text = std::string(offset, 'a') + stop + "0123456789ABCDEFGHIJ" + stop;
      std::string expected = "\xFF\xFE";
      for (const char16_t u : to_wide(text)) {
        if (u == u'\n') expected += std::string("\r\0", 2);
        expected += static_cast<char>(u & 0xFF);
        expected += static_cast<char>(u >> 8);
      }
      EXPECT_EQ(file_bytes(text, Encoding::wide, host_files()), expected) << offset << " " << stop;
    }
  }
  // A sequence cut short by an ASCII byte is one U+FFFD, and the byte follows.
  EXPECT_EQ(to_wide("ABCDEFGHI\xE3\x81X"), u"ABCDEFGHI\xFFFDX");
}

TEST(TextEncoding, MultibyteIsCodePage932WithCrLfAndNoBom) {
  // 現システム in code page 932, then "kμOPs" whose μ is the Greek letter of that code page.
  EXPECT_EQ(file_bytes("現システム\n", Encoding::mbcs, host_files()),
            bytes({0x8C, 0xBB, 0x83, 0x56, 0x83, 0x58, 0x83, 0x65, 0x83, 0x80, 0x0D, 0x0A}));
  EXPECT_EQ(file_bytes("kμOPs・", Encoding::mbcs, host_files()), bytes({'k', 0x83, 0xCA, 'O', 'P', 's', 0x81, 0x45}));
  EXPECT_EQ(file_bytes("a\n\nb", Encoding::mbcs, host_files()), "a\r\n\r\nb");
}

TEST(TextEncoding, BrandBytesBecomeTheSameCodePointWideAndTheSameByteMultibyte) {
  const char brand[] = "Caf\xE9 \x82\xA0 CPU";  // a Latin-1 é and a code page 932 pair, as a hypervisor may set
  const std::string text = "名称 " + brand_bytes_to_text(brand, sizeof brand - 1);
  EXPECT_EQ(to_wide(text), std::u16string(u"名称 Caf\u00e9 \u0082\u00a0 CPU"));
  EXPECT_EQ(to_cp932(text, host_files()), bytes({0x96, 0xBC, 0x8F, 0xCC}) + " Caf\xE9 \x82\xA0 CPU");
}

TEST(TextEncoding, Utf8IsTheTextWithLfAndNoBom) {
  EXPECT_EQ(file_bytes("現A\n\n", Encoding::utf8, host_files()), "現A\n\n");
  EXPECT_EQ(file_bytes("", Encoding::utf8, host_files()), "");
  // Brand bytes as the wide file and the JSON give them (U+0080 to U+00FF), a malformed, overlong or
  // surrogate sequence as U+FFFD: read back by the platform's converter, the UTF-8 file is the wide
  // file's text.
  const char brand[] = "Caf\xE9 \x82\xA0\xFF";
  const std::string texts[] = {"名称 " + brand_bytes_to_text(brand, sizeof brand - 1), "a\xE3\x81X\xFF", "\xE0\x80\xAF",
                               "\xED\xA0\x80", "\xF0\x9F\x98\x80\n"};
  for (const std::string& text : texts) {
    std::u16string back;
    ASSERT_TRUE(platform_utf8_to_utf16(file_bytes(text, Encoding::utf8, host_files()), back)) << text;
    EXPECT_EQ(back, to_wide(text)) << text;
  }
  EXPECT_EQ(file_bytes(brand_bytes_to_text(brand, sizeof brand - 1), Encoding::utf8, host_files()),
            "Caf\xC3\xA9 \xC2\x82\xC2\xA0\xC3\xBF");
}

TEST(TextEncoding, TheOptionsNamesAreTheEncodings) {
  EXPECT_EQ(encoding_named("utf-8"), Encoding::utf8);
  EXPECT_EQ(encoding_named("utf-16"), Encoding::wide);
  EXPECT_EQ(encoding_named("cp932"), Encoding::mbcs);
  for (const char* other : {"", "UTF-8", "utf8", "utf-16le", "cp932 "})
    EXPECT_EQ(encoding_named(other), std::nullopt) << other;
}

TEST(TextEncoding, BrandStopsAtNulOrAfterAll48Bytes) {
  char full[48];
  for (char& c : full) c = 'x';
  EXPECT_EQ(brand_bytes_to_text(full, sizeof full), std::string(48, 'x'));
  EXPECT_EQ(brand_bytes_to_text("ab\0cd", 5), "ab");
}

TEST(TextFormat, AppendsFormattedText) {
  std::string out = "0x";
  appendf(out, "%.8x %.2d %s", 0xabu, 7, "名");
  EXPECT_EQ(out, "0x000000ab 07 名");
  EXPECT_EQ(strf("%2i|%-18s|", 5, "Data Cache"), " 5|Data Cache        |");
  // Longer than the room kept on the stack: formatted again in place.
  EXPECT_EQ(strf("%s|%d", std::string(300, 'x').c_str(), 1), std::string(300, 'x') + "|1");
}

// The hand-written helpers write what the printf formats they stand for write.
TEST(TextFormat, HexAndDecimalHelpersWriteWhatPrintfWrites) {
  for (const uint32_t v : {0u, 1u, 0xabu, 0x1234u, 0x80000000u, 0xffffffffu}) {
    for (const int digits : {1, 2, 4, 8}) {
      std::string ours;
      append_hex(ours, v, digits);
      EXPECT_EQ(ours, strf("%.*x", digits, v));
    }
  }
  for (const int v : {0, 7, 42, 123, -5, 2147483647}) {
    std::string spaced, zeros;
    append_decimal(spaced, v, 2);
    EXPECT_EQ(spaced, strf("%2d", v));
    if (v >= 0) {
      append_decimal(zeros, v, 2, '0');
      EXPECT_EQ(zeros, strf("%.2d", v));
    }
  }
  std::string regs;
  append_registers(regs, REG32{0x1u, 0xabcdef12u, 0u, 0xffffffffu});
  EXPECT_EQ(regs, "0x00000001 , 0xabcdef12 , 0x00000000 ,0xffffffff ");
}

}  // namespace
