// Main-register discovery: the shared records and every entry point of the search.
// Everything here is free of window code and runs on Linux and Windows alike.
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

#include "discovery/address.h"
#include "discovery/probe.h"
#include "discovery/scan_targets.h"
