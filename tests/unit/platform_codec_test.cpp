// The platform's text converters (iconv on Linux, the Win32 converters on Windows) must give the same
// answers, so that both hosts write the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "report/text_encoding.h"

namespace {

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
  for (const auto& c : cases) EXPECT_EQ(platform_utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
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
  for (const auto& c : cases) EXPECT_EQ(platform_utf16_to_cp932(c.utf16), c.cp932);
}

}  // namespace
