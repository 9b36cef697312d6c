// The diagnosis of one search: from what every probe and offer said to the most likely cause of a
// missing register and the next step, as a stable code and one English sentence.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/probe.h"

// One probed address: the probe's outcome, and whether the neighbour (ARP) table showed a resolved
// hardware address for it after the sweep.
struct HostFinding {
  std::string IP;
  ProbeOutcome Outcome;
  bool NeighbourAlive = false;
};

// An offer (announced name, sender) and the probe of its sender.
struct OfferFinding {
  Pair Offer;
  ProbeOutcome Outcome;
};

struct DiagnosisInput {
  ScanResult Result;                        // what the search decided
  std::optional<HostFinding> Remembered;    // the remembered address, when one was probed
  std::vector<HostFinding> NameAnswers;     // the remembered name's answers, as probed
  std::vector<HostFinding> Sweep;           // every swept address that was probed
  std::vector<OfferFinding> Offers;         // each sender once
};

// Codes: connected-by-record, found-by-name, found-by-sweep, several-registers, no-private-address,
// offer-page-fails, wrong-server, server-error, port-closed, port-filtered, nothing-alive.
struct Verdict {
  std::string Code;
  std::string Text;
};

// A register selected gives its way of finding; otherwise several registers, no private address,
// offers whose page fails, and then the remembered address, its name's answers and the sweep, in turn:
// another page on the port, a server that accepts but fails, a closed port, a silent port on a host
// that exists. Nothing of these: nothing alive.
Verdict diagnose(const DiagnosisInput& input);

// "A, B and C", at most five addresses and then "and N more".
std::string addressList(const std::vector<std::string>& addresses);
