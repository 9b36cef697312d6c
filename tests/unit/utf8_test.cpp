// The shared UTF-8 decoder and white-space trim, at the byte level the callers' tests do not reach.
#include "os/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(DecodeUtf8, TakesEachLengthUpToItsLimits) {
  struct Case {
    std::string_view Text;
    char32_t Point;
    std::size_t Length;
  };
  const Case cases[] = {
      {"\x00"sv, 0x00, 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEE\x80\x80", 0xE000, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeUtf8(c.Text, 0);
    ASSERT_TRUE(decoded) << testing::PrintToString(c.Text);
    EXPECT_EQ(decoded->Point, c.Point) << testing::PrintToString(c.Text);
    EXPECT_EQ(decoded->Length, c.Length) << testing::PrintToString(c.Text);
  }
}

TEST(DecodeUtf8, RejectsEverythingButShortestFormScalarValues) {
  const std::string_view invalid[] = {
      "\x80",              // continuation byte with no lead
      "\xBF",              //
      "\xC0\x80",          // overlong NUL
      "\xC1\xBF",          // overlong U+007F
      "\xE0\x9F\xBF",      // overlong U+07FF
      "\xF0\x8F\xBF\xBF",  // overlong U+FFFF
      "\xED\xA0\x80",      // high surrogate U+D800
      "\xED\xBF\xBF",      // low surrogate U+DFFF
      "\xF4\x90\x80\x80",  // U+110000
      "\xF5\x80\x80\x80",  // lead bytes F5..FF start nothing
      "\xFF",              //
      "\xC3",              // cut short by the end of the text
      "\xE2\x82",          //
      "\xF0\x9F\x98",      //
      "\xC3\x41",          // cut short by a byte that is no continuation
      "\xE2\x28\xAC",      //
      "\xF0\x9F\x98\xC3",  //
  };
  for (const auto text : invalid)
    EXPECT_EQ(decodeUtf8(text, 0), std::nullopt) << testing::PrintToString(text);
}

TEST(DecodeUtf8, ReadsAtAnOffsetAndOnlyWithinTheText) {
  constexpr std::string_view text = "a\xC4\x9E\xE2\x82";  // 'a', U+011E, then a cut-off U+20AC
  const auto second = decodeUtf8(text, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Point, U'\u011E');
  EXPECT_EQ(second->Length, 2u);
  EXPECT_EQ(decodeUtf8(text, 2), std::nullopt);  // inside a character
  EXPECT_EQ(decodeUtf8(text, 3), std::nullopt);  // the cut-off one
  EXPECT_EQ(decodeUtf8(text, text.size()), std::nullopt);
}

TEST(TrimUnicodeSpace, KeepsInnerSpaceAndEveryInvalidByte) {
  EXPECT_EQ(trimUnicodeSpace(" \t\xE3\x80\x80\r\n"), "");
  EXPECT_EQ(trimUnicodeSpace("\xC2\xA0"
                             "KASA  1"
                             "\xE2\x80\x89"),
            "KASA  1");
  // A U+2028 cut short, and a lone continuation byte, are not white space and stay.
  EXPECT_EQ(trimUnicodeSpace(" KASA \xE2\x80"), "KASA \xE2\x80");
  EXPECT_EQ(trimUnicodeSpace("\x80 KASA "), "\x80 KASA");
}

}  // namespace
