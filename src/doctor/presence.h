// Whether a host that stayed silent on TCP is there at all, on this run's evidence: a fresh address
// resolution where the system can ask for one, else a neighbour entry the system calls confirmed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/probe.h"
#include "os/neighbours.h"

// The one vocabulary of presence: what says that a host which did not answer TCP is there at all,
// for one host and, in a summary, for the evidence a run had. Only evidence from this run counts: a
// neighbour entry outlives its host by up to a minute, so a fresh resolution comes first, and an
// entry the system calls confirmed is taken only where no fresh resolution can be asked for.
enum class Presence {
  Unknown,      // no evidence, or evidence that proves nothing (lingering, incomplete, failed)
  ResolvedNow,  // answered an address resolution asked for during this run
  TableOnly,    // a confirmed neighbour entry, which may be up to a minute old
};

// One probed address: the probe's outcome, and what this run knows of the host's presence.
struct HostFinding {
  std::string IP;
  ProbeOutcome Outcome;
  Presence Present = Presence::Unknown;
  std::string Hardware;  // the neighbour entry's hardware address, "aa:bb:..", where the table has one
};

// An offer (announced name, sender) and the probe of its sender.
struct OfferFinding {
  Pair Offer;
  ProbeOutcome Outcome;
};

// What a run's presence evidence was, in the same words as a host's.
struct PresenceSummary {
  int AskedAfresh = 0;  // silent hosts that got an answer (yes or no) to a fresh resolution
  // TableOnly when any host counted on its neighbour entry alone; else ResolvedNow when a fresh
  // resolution answered; else Unknown (no silent host worth asking about).
  Presence Evidence = Presence::Unknown;
};

// The table's entry for the address text, or null.
const NeighbourEntry* neighbourEntryFor(const NeighbourTable& table, const std::string& ip);

// Sets Present (and Hardware) on each silent host (no answer on TCP). Hosts whose entry is confirmed
// or lingering are asked about afresh, at most `freshLimit` of them in the given order (the ones a
// verdict would name first); the platform's nullopt, or a host past the limit, falls back to the
// entry: only a confirmed one counts. A host asked about without an answer is judged on the table as
// `reread` gives it afterwards (a resolution that ran out of time has left its entry unresolved;
// where the system cannot ask, the entry is as it was). `excluded` hosts (gateways, this PC) are
// never asked about: only a confirmed entry counts for them. Hosts that answered TCP are left.
PresenceSummary judgePresence(std::vector<HostFinding*> hosts, const NeighbourTable& table,
                              const std::vector<std::string>& excluded, const NeighbourResolver& resolve,
                              std::size_t freshLimit, const std::function<NeighbourTable()>& reread = {});
