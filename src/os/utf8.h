// UTF-8 text rules shared by the layers above: strict decoding of one character, Unicode white
// space and trimming. Pure functions, no system calls.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

struct DecodedChar {
  char32_t Point = 0;
  std::size_t Length = 0;  // bytes of the text it used, 1 to 4
};

// The character that starts at text[at]. Only the shortest encoding of a Unicode scalar value is
// accepted: overlong forms, surrogates (U+D800..U+DFFF), values above U+10FFFF, stray continuation
// bytes and sequences cut short (by the end of the text or by a byte that is no continuation) give
// nullopt, and so does `at` past the end. A caller that goes on after nullopt moves on by one byte.
std::optional<DecodedChar> decodeUtf8(std::string_view text, std::size_t at);

// True for the characters with the Unicode White_Space property.
bool isUnicodeSpace(char32_t c);

// The text without leading and trailing Unicode white space; what lies between is left as it is.
// Bytes that are not valid UTF-8 (an overlong space included) are never taken for white space.
std::string_view trimUnicodeSpace(std::string_view text);
