// UTF-8 decoding and Unicode white space, strict so that no invalid byte ever passes for a character.
#include "os/utf8.h"

namespace {
// One multi-byte length: which lead bytes start it (C0, C1 and F5..FF start nothing valid), the lead's
// payload bits and the smallest code point that needs this many bytes (anything less is overlong).
struct Form {
  unsigned char FirstLead, LastLead;
  std::size_t Continuations;
  unsigned char LeadBits;
  char32_t Minimum;
};
constexpr Form kForms[] = {
    {0xC2, 0xDF, 1, 0x1F, 0x80}, {0xE0, 0xEF, 2, 0x0F, 0x800}, {0xF0, 0xF4, 3, 0x07, 0x10000}};
}  // namespace

std::optional<DecodedChar> decodeUtf8(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return DecodedChar{lead, 1};
  for (const Form& form : kForms) {
    if (lead < form.FirstLead || lead > form.LastLead) continue;
    if (form.Continuations >= text.size() - at) return std::nullopt;  // cut short by the end of the text
    char32_t point = lead & form.LeadBits;
    for (std::size_t i = 1; i <= form.Continuations; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = (point << 6) | (next & 0x3Fu);
    }
    if (point < form.Minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
    return DecodedChar{point, form.Continuations + 1};
  }
  return std::nullopt;
}

bool isUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trimUnicodeSpace(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t length = 1;
  for (std::size_t at = 0; at < text.size(); at += length) {
    const auto decoded = decodeUtf8(text, at);
    length = decoded ? decoded->Length : 1;
    if (!decoded || !isUnicodeSpace(decoded->Point)) {
      if (begin == text.size()) begin = at;
      end = at + length;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}
