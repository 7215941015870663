// Both file encodings byte for byte, and the brand's raw bytes through each.
#include <gtest/gtest.h>

#include "report/text_encoding.h"
#include "report/text_format.h"

namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (const int b : list) s += static_cast<char>(b);
  return s;
}

TEST(TextEncoding, WideIsBomThenUtf16LeWithCrLf) {
  EXPECT_EQ(file_bytes("現A\n", Encoding::wide), bytes({0xFF, 0xFE, 0xFE, 0x73, 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00}));
  EXPECT_EQ(file_bytes("", Encoding::wide), bytes({0xFF, 0xFE}));
}

TEST(TextEncoding, MultibyteIsCodePage932WithCrLfAndNoBom) {
  // 現システム in code page 932, then "kμOPs" whose μ is the Greek letter of that code page.
  EXPECT_EQ(file_bytes("現システム\n", Encoding::mbcs),
            bytes({0x8C, 0xBB, 0x83, 0x56, 0x83, 0x58, 0x83, 0x65, 0x83, 0x80, 0x0D, 0x0A}));
  EXPECT_EQ(file_bytes("kμOPs・", Encoding::mbcs), bytes({'k', 0x83, 0xCA, 'O', 'P', 's', 0x81, 0x45}));
  EXPECT_EQ(file_bytes("a\n\nb", Encoding::mbcs), "a\r\n\r\nb");
}

TEST(TextEncoding, BrandBytesBecomeTheSameCodePointWideAndTheSameByteMultibyte) {
  const char brand[] = "Caf\xE9 \x82\xA0 CPU";  // a Latin-1 é and a code page 932 pair, as a hypervisor may set
  const std::string text = "名称 " + brand_bytes_to_text(brand, sizeof brand - 1);
  EXPECT_EQ(to_wide(text), std::u16string(u"名称 Caf\u00e9 \u0082\u00a0 CPU"));
  EXPECT_EQ(to_cp932(text), bytes({0x96, 0xBC, 0x8F, 0xCC}) + " Caf\xE9 \x82\xA0 CPU");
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
}

}  // namespace
