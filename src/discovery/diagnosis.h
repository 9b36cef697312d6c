// The diagnosis of one search: from what every probe and offer said to the most likely cause of a
// missing register and the next step, as a stable code with the addresses it concerns, and its
// sentence in Turkish (for the technician) or English (for support).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/probe.h"
#include "os/ip_address.h"
#include "texts/language.h"

// What says that a host which did not answer TCP is there at all. Only evidence from this run counts:
// a neighbour entry outlives its host by up to a minute, so a fresh resolution comes first, and an
// entry the system calls confirmed is taken only where no fresh resolution can be asked for.
enum class Presence {
  Unknown,      // no evidence, or evidence that proves nothing (stale, incomplete, failed)
  ResolvedNow,  // answered an address resolution asked for during this run
  TableOnly,    // a confirmed neighbour entry, which may be up to a minute old
};

// One probed address: the probe's outcome, and what this run knows of the host's presence.
struct HostFinding {
  std::string IP;
  ProbeOutcome Outcome;
  Presence Present = Presence::Unknown;
};

// An offer (announced name, sender) and the probe of its sender.
struct OfferFinding {
  Pair Offer;
  ProbeOutcome Outcome;
};

// One IPv4 network of this PC that the search uses.
struct LocalNetwork {
  Ipv4Bytes Address{};
  Ipv4Bytes Mask{};
};

// How far the search got, and how long each step took (0: the step did not run).
struct SearchProgress {
  std::size_t Targets = 0;    // addresses the sweep was to probe
  std::size_t Probed = 0;     // addresses whose probe came back
  std::size_t Cancelled = 0;  // of those, probes ended by the search's deadline
  long long RememberedMs = 0;
  long long NameMs = 0;       // the name lookup and its answers' probes
  long long SweepMs = 0;
  long long TotalMs = 0;
  int Adapters = 0;           // adapters whose networks the sweep covers
};

struct DiagnosisInput {
  ScanResult Result;                        // what the search decided
  std::optional<HostFinding> Remembered;    // the remembered (or typed) address, when one was probed
  std::vector<HostFinding> NameAnswers;     // the remembered name's answers, as probed
  std::vector<HostFinding> Sweep;           // every swept address that was probed
  std::vector<OfferFinding> Offers;         // each sender once, its best probe
  std::vector<std::string> Gateways;        // this PC's default gateways: never the register
  std::vector<std::string> OwnAddresses;    // this PC's own addresses: never the register
  std::vector<LocalNetwork> Networks;       // the networks the sweep covers
  std::string RememberedIP;                 // as remembered (or typed), whether probed or not
  bool Typed = false;                       // the address was typed (ekdiag doctor --ip)
  SearchProgress Progress;
};

// Codes: connected-by-record, found-by-name, found-by-sweep, several-registers, no-private-address,
// offer-page-fails, remembered-off-network, wrong-server, server-error, port-closed, port-filtered,
// closed-and-filtered, search-cut-short, only-gateway-alive, nothing-alive.
struct Verdict {
  std::string Code;
  std::vector<std::string> Hosts;   // the machines the verdict is about (the register's candidates)
  std::vector<std::string> Others;  // closed-and-filtered: the refusing hosts; only-gateway-alive:
                                    // the gateways; remembered-off-network: this PC's networks
  std::string Reason;               // the first host's probe reason, where the sentence quotes it
  bool OldEvidence = false;         // port-filtered on neighbour entries that may be a minute old
};

// A register selected gives its way of finding; otherwise several registers, no private address,
// offers whose page fails, a remembered address outside every network of this PC; then the
// remembered address, its name's answers and (when it finished) the sweep, in turn: another page on
// the port, a server that accepts but fails, refused and silent-but-present hosts (both groups when
// both are seen). A sweep cut short then says so; otherwise only gateways alive, or nothing alive.
// Gateways and this PC's own addresses are never among the hosts blamed.
Verdict diagnose(const DiagnosisInput& input);

// The verdict's sentence: the cause and the next step, naming the addresses.
std::string verdictText(const Verdict& verdict, const DiagnosisInput& input, Language language);

// "A, B and C" ("A, B ve C"), at most five addresses and then "and N more" ("ve N tane daha").
std::string addressList(const std::vector<std::string>& addresses, Language language = Language::English);
