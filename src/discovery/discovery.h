// Main-register discovery: the records every layer above shares. Each entry point has a header of
// its own (address.h, scan_targets.h, probe.h, udp_find.h, search.h); include the ones you call.
// Everything in discovery/ is free of window code and runs on Linux and Windows alike.
#pragma once

#include <string>
#include <vector>

// A main register as the system knows it. IP is canonical dotted IPv4 text; either field may be empty.
struct Pair {
  std::string Name;
  std::string IP;
  bool operator==(const Pair&) const = default;
};

// What one search or typed-address check produced. Found is ascending by IP text;
// an empty Selected.IP means nothing was chosen; Message is the Turkish sentence for the user and the log.
struct ScanResult {
  std::vector<Pair> Found;
  Pair Selected;
  std::string Message;
};
