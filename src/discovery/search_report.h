// What a search learns on its way, for the technician's diagnosis: every probe's outcome with the
// step it belongs to, and every offer that arrived. The program leaves the observer empty; the
// search decides and waits exactly the same with or without one.
#pragma once

#include <functional>
#include <string>

#include "discovery/discovery.h"
#include "discovery/probe.h"

enum class SearchStage {
  Remembered,  // the remembered address
  Name,        // an answer of the remembered name's lookup
  Sweep,       // one address of the sweep
  Offer,       // the sender of an offer, probed before it counts
};

// Called from the search's own threads (sweep probes run in parallel), so both must be safe to call
// concurrently and should return at once. Target.Name is the announced name for offers, else empty.
struct SearchObserver {
  std::function<void(SearchStage, const Pair& target, const ProbeOutcome&)> Probed;
  std::function<void(const Pair& offer)> Offered;  // every offer as parsed, before its probe or any skip
};

// What is probed decides the limits: the remembered address is the one known address of a search,
// everything else is one candidate among many.
ProbeLimits probeLimitsFor(SearchStage stage);

// probeRegister with the stage's limits, handing the outcome to the observer when it has a Probed.
ProbeOutcome probeObserved(const Context& context, const Pair& target, int port, SearchStage stage,
                           const SearchObserver& observer);
// The same with limits of the caller's choosing (an offer's: offerProbeLimits, offer_gate.h).
ProbeOutcome probeObserved(const Context& context, const Pair& target, int port, SearchStage stage,
                           const ProbeLimits& limits, const SearchObserver& observer);

// Hands a received offer to the observer when it has an Offered.
void reportOffer(const SearchObserver& observer, const Pair& offer);
