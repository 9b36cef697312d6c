// The system's IPv4 neighbour (ARP) table: which addresses on the local links answered address
// resolution. Linux reads /proc/net/arp, Windows GetIpNetTable2.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/ip_address.h"

struct NeighbourEntry {
  Ipv4Bytes Address{};
  std::vector<std::uint8_t> Hardware;  // as the system lists it; may be all zeros or empty
  std::string State;                   // the system's own word for the entry ("complete", "stale", ...)
  bool Resolved = false;               // the system calls the hardware address usable
};

struct NeighbourTable {
  bool Readable = false;  // false: the table could not be read at all
  std::vector<NeighbourEntry> Entries;
};

NeighbourTable readNeighbours();

// True only for a resolved entry with a hardware address that is not all zeros: an incomplete or
// failed resolution leaves entries behind that look like neighbours but prove nothing.
bool answeredResolution(const NeighbourEntry& entry);

// "aa:bb:cc:dd:ee:ff", lower case; "" for none.
std::string hardwareText(const std::vector<std::uint8_t>& hardware);

// Parses /proc/net/arp ("IP address  HW type  Flags  HW address  Mask  Device" and one row per entry).
// Flags bit 0x2 (ATF_COM) marks a completed resolution, 0x4 (ATF_PERM) a fixed entry.
std::vector<NeighbourEntry> parseProcNetArp(std::string_view text);
