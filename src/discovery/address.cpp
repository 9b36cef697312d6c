// Address rules: IPv4 reduction and text, our own address-text parser, the private-address rule,
// machine-name labels and the typed-address check.
#include "discovery/address.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/ascii.h"
#include "os/utf8.h"

namespace {

constexpr std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};


// One side of an IPv6 text (before or after "::"): hex groups split by single colons, the last of
// which may be a dotted IPv4 tail when tailAllowed. Appends the 16-bit groups; false when malformed.
bool parseGroups(std::string_view part, bool tailAllowed, std::vector<std::uint16_t>& groups) {
  if (part.empty()) return true;
  std::size_t pos = 0;
  while (true) {
    std::size_t end = part.find(':', pos);
    std::string_view piece = part.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    bool last = end == std::string_view::npos;
    if (piece.empty()) return false;
    if (piece.find('.') != std::string_view::npos) {
      if (!last || !tailAllowed) return false;
      auto v4 = parseDottedIPv4(piece);
      if (!v4) return false;
      groups.push_back(static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]));
      return true;
    }
    if (piece.size() > 4) return false;
    unsigned value = 0;
    for (char c : piece) {
      int digit = hexDigit(c);
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    if (last) return true;
    pos = end + 1;
  }
}

std::optional<IpAddress> parseIPv6(std::string_view text) {
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  std::size_t gap = text.find("::");
  bool compressed = gap != std::string_view::npos;
  if (compressed) {
    if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;  // "::" at most once
    if (!parseGroups(text.substr(0, gap), false, head)) return std::nullopt;
    if (!parseGroups(text.substr(gap + 2), true, tail)) return std::nullopt;
    // "::" stands for at least one zero group.
    if (head.size() + tail.size() > 7) return std::nullopt;
  } else {
    if (!parseGroups(text, true, head)) return std::nullopt;
    if (head.size() != 8) return std::nullopt;
  }
  std::vector<std::uint16_t> groups = head;
  groups.resize(8 - tail.size(), 0);
  groups.insert(groups.end(), tail.begin(), tail.end());

  IpAddress out;
  out.Bytes.reserve(16);
  for (std::uint16_t group : groups) {
    out.Bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    out.Bytes.push_back(static_cast<std::uint8_t>(group & 0xFF));
  }
  return out;
}

}  // namespace

std::optional<Ipv4Bytes> ipv4Of(const IpAddress& address) {
  const auto& b = address.Bytes;
  if (b.size() == 4) return Ipv4Bytes{b[0], b[1], b[2], b[3]};
  if (b.size() == 16 && std::equal(std::begin(kMappedPrefix), std::end(kMappedPrefix), b.begin())) {
    return Ipv4Bytes{b[12], b[13], b[14], b[15]};
  }
  return std::nullopt;
}

std::string ipv4Text(const Ipv4Bytes& address) {
  std::string text;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(address[i]);
  }
  return text;
}

std::optional<IpAddress> parseIP(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // A zone ("%eth0") names a link of this computer, which a typed register address never needs.
  if (text.find('%') != std::string_view::npos) return std::nullopt;
  if (text.find(':') != std::string_view::npos) return parseIPv6(text);
  auto v4 = parseDottedIPv4(text);
  if (!v4) return std::nullopt;
  return IpAddress{{v4->begin(), v4->end()}};
}

bool canonicalIPv4(std::string_view text) {
  // Dotted text parses only in its one canonical form (no leading zeros); every IPv6 text,
  // IPv4-mapped ones included, gives 16 bytes.
  const auto address = parseIP(text);
  return address && address->Bytes.size() == 4;
}

bool privateIP(const Ipv4Bytes& a) {
  if (a[0] == 10) return true;
  if (a[0] == 172 && a[1] >= 16 && a[1] <= 31) return true;
  if (a[0] == 192 && a[1] == 168) return true;
  // Only the one loopback address: a register simulated on this computer answers there.
  return a == Ipv4Bytes{127, 0, 0, 1};
}

bool privateIP(const IpAddress& address) {
  auto v4 = ipv4Of(address);
  return v4 && privateIP(*v4);
}

bool hostLabel(std::string_view text) {
  if (text.empty() || text.size() > 63) return false;
  // Bytes of 0x80 and above (any non-ASCII character or stray UTF-8 byte) fail the test below.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == '-';
  });
}

std::optional<std::string> parseManualIP(std::string_view text) {
  auto address = parseIP(trimUnicodeSpace(text));
  if (!address || !privateIP(*address)) return std::nullopt;
  return ipv4Text(*ipv4Of(*address));
}

bool addressLess(std::string_view a, std::string_view b) {
  const auto numberOf = [](std::string_view text) {
    const auto parsed = parseIP(text);
    return parsed ? ipv4Of(*parsed) : std::nullopt;
  };
  const auto left = numberOf(a);
  const auto right = numberOf(b);
  if (left.has_value() != right.has_value()) return left.has_value();
  if (left && *left != *right) return *left < *right;
  return a < b;
}
