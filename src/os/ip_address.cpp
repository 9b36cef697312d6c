// The one parser of dotted IPv4 text, shared by the address rules and the OS tables that print
// addresses as text.
#include "os/ip_address.h"

#include "os/ascii.h"

std::optional<Ipv4Bytes> parseDottedIPv4(std::string_view text) {
  Ipv4Bytes out{};
  std::size_t pos = 0;
  for (std::size_t octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    while (pos < text.size() && isAsciiDigit(text[pos]) && pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    const std::size_t digits = pos - start;
    if (digits == 0 || value > 255) return std::nullopt;
    if (digits > 1 && text[start] == '0') return std::nullopt;  // 05, 001: ambiguous (octal to some parsers)
    out[octet] = static_cast<std::uint8_t>(value);
  }
  if (pos != text.size()) return std::nullopt;  // a fourth digit, a port, anything after the address
  return out;
}
