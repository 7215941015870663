// The platform's text converters (iconv on Linux, the Win32 converters on Windows) must give the same
// answers, so that both hosts write the same bytes; and our own UTF-16 encoder must give theirs.
#include <gtest/gtest.h>

#include <string>

#include "base/text_encoding.h"
#include "base/text_format.h"
#include "tests/unit/host_files.h"

namespace {

std::u16string platform_utf16(std::string_view utf8) {
  std::u16string out;
  EXPECT_TRUE(platform_utf8_to_utf16(utf8, out)) << utf8;
  return out;
}

TEST(PlatformCodec, Utf8ToUtf16) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"CPUID\t0x1\n", u"CPUID\t0x1\n"},
      {"現システム", u"現システム"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // outside the BMP: a surrogate pair
      {"a\xFF" "b", u"a\xFFFD" "b"},          // a stray byte becomes U+FFFD and the rest follows
  };
  for (const auto& c : cases) EXPECT_EQ(platform_utf16(c.utf8), c.utf16) << c.utf8;
}

TEST(PlatformCodec, Utf16ToCodePage932) {
  const struct {
    std::u16string utf16;
    std::string cp932;
  } cases[] = {
      {u"", ""},
      {u"現システム", "\x8C\xBB\x83\x56\x83\x58\x83\x65\x83\x80"},
      {u"ｱ", "\xB1"},        // half-width katakana: one byte
      {u"①", "\x87\x40"},    // a row that code page 932 adds to JIS
      {u"a\u00E9b", "a?b"},  // no look-alike: a character the code page lacks is '?'
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(platform_utf16_to_cp932(c.utf16, out));
    EXPECT_EQ(out, c.cp932);
  }
}

// The texts the files are made of: every Japanese label, the marks of the reports, a character outside
// the BMP, and brand bytes 80h to FFh as they travel through core text (U+F780..U+F7FF).
TEST(PlatformCodec, OwnUtf16EncoderGivesThePlatformsBytes) {
  std::string every_brand_byte;
  for (int b = 0x20; b <= 0xFF; ++b) every_brand_byte += static_cast<char>(b);
  const std::string texts[] = {
      "",
      "CPUID命令の出力の解析結果\n",
      "名称,コア,スレッド,L1命令,L1Data,L2,L3,ファミリー,モデル,ステッピング,拡張ファミリー,拡張モデル,拡張機能\n",
      "\t\tL1データキャッシュ 32kByte * 4個 8way ラインサイズ64Byte\r\n\n\n",
      "kμOPs・①ｱ©é\xF0\x9F\x98\x80 end",
      "パッケージ0\t" + brand_bytes_to_text(every_brand_byte.data(), every_brand_byte.size()) + "\n",
  };
  for (const std::string& text : texts) {
    // The platform's way: brand escapes as the byte's number, every other run converted, CR LF added.
    std::u16string reference;
    std::size_t i = 0, run = 0;
    auto flush = [&](std::size_t end) { reference += platform_utf16(text.substr(run, end - run)); };
    while (i < text.size()) {
      const std::size_t at = i;
      const char32_t cp = next_code_point(text, i);
      if (cp < kBrandByteBase + 0x80 || cp > kBrandByteBase + 0xFF) continue;
      flush(at);
      reference += static_cast<char16_t>(cp - kBrandByteBase);
      run = i;
    }
    flush(text.size());
    std::string expected = "\xFF\xFE";
    for (const char16_t u : reference) {
      if (u == u'\n') expected += std::string("\r\0", 2);
      expected += static_cast<char>(u & 0xFF);
      expected += static_cast<char>(u >> 8);
    }
    std::string ours;
    ASSERT_TRUE(encode_file(text, Encoding::wide, ours, host_files()));
    EXPECT_EQ(ours, expected) << text;
    EXPECT_EQ(to_wide(text), reference) << text;
  }
}

}  // namespace
