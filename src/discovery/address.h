// Address rules: which addresses this program may contact, typed-address parsing and machine-name checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "os/ip_address.h"

// The IPv4 form of an address: the 4-byte form itself, or the last four bytes of an IPv4-mapped
// 16-byte address (::ffff:a.b.c.d). Every other address has none.
std::optional<Ipv4Bytes> ipv4Of(const IpAddress& address);

// Canonical dotted text without leading zeros ("192.168.1.20").
std::string ipv4Text(const Ipv4Bytes& address);

// Parses address text exactly as typed (no trimming): strict dotted IPv4 (four decimal octets, no
// leading zeros) or standard IPv6 text (compressed form and dotted IPv4 tail allowed, zone suffix
// rejected). Our own parser, so that Linux and Windows agree on every odd input.
std::optional<IpAddress> parseIP(std::string_view text);

// True when the text is an IPv4 address written exactly as ipv4Text writes it.
bool canonicalIPv4(std::string_view text);

// The one order of address texts wherever the program lists or walks addresses: by number
// (192.168.1.2 before 192.168.1.10), IPv4-mapped text beside its IPv4 form; text that is no IPv4
// address comes after every address. Texts of one address in two forms are told apart by their
// text, so the order is strict and a map keyed by it keeps both.
bool addressLess(std::string_view a, std::string_view b);
struct AddressOrder {
  bool operator()(std::string_view a, std::string_view b) const { return addressLess(a, b); }
};

// True for IPv4 10/8, 172.16/12, 192.168/16 and exactly 127.0.0.1 (IPv4-mapped forms included).
bool privateIP(const IpAddress& address);
bool privateIP(const Ipv4Bytes& address);

// True when the text is 1 to 63 ASCII letters, digits or hyphens.
bool hostLabel(std::string_view text);

// Trims Unicode white space, parses, requires privateIP and returns canonical dotted text; nullopt otherwise.
std::optional<std::string> parseManualIP(std::string_view text);
