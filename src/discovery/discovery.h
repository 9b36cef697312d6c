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

// How a search or a typed-address check ended. Code decides on this; Message is its sentence.
enum class ScanOutcome {
  RememberedAddress,  // the remembered address answered
  RememberedName,     // an answer of the remembered name's lookup answered
  PairedFound,        // the sweep or an offer found the register with the remembered name
  SingleFound,        // the sweep or an offer found exactly one register
  NoneFound,          // nothing answered
  SeveralFound,       // several registers and none with the remembered name: nothing chosen
  NoPrivateAddress,   // this PC has no private IPv4 address to search from
  ManualConfirmed,    // a typed address answered
  ManualFailed,       // a typed address did not answer
};

// What one search or typed-address check produced. Found is in address order (addressLess);
// an empty Selected.IP means nothing was chosen; Message is the Turkish sentence of Outcome, for the
// user and the log (build results with scanResultOf, which keeps the two together). Namesakes: when
// two or more verified registers announce the remembered name, all their addresses, in Found's order.
struct ScanResult {
  std::vector<Pair> Found;
  Pair Selected;
  std::string Message;
  ScanOutcome Outcome = ScanOutcome::NoneFound;
  std::vector<std::string> Namesakes{};
};
