// The search's report hooks: the probe goes on exactly as without them, with the stage's limits.
#include "discovery/search_report.h"

// Turns a stage into probe limits and runs probes with them: the overload without limits picks
// them here and forwards to the one that probes first and reports second, keeping no state between
// calls.
ProbeLimits probeLimitsFor(SearchStage stage) {
  return stage == SearchStage::Remembered ? kKnownAddressProbeLimits : kCandidateProbeLimits;
}

ProbeOutcome probeObserved(const Context& context, const Pair& target, int port, SearchStage stage,
                           const SearchObserver& observer) {
  return probeObserved(context, target, port, stage, probeLimitsFor(stage), observer);
}

ProbeOutcome probeObserved(const Context& context, const Pair& target, int port, SearchStage stage,
                           const ProbeLimits& limits, const SearchObserver& observer) {
  const ProbeOutcome outcome = probeRegister(context, target.IP, port, limits);
  // Failed probes are reported too, on the probing thread before the caller gets the outcome, so a
  // slow observer holds up that worker. Calling an empty std::function would throw, hence the
  // test.
  if (observer.Probed) observer.Probed(stage, target, outcome);
  return outcome;
}

void reportOffer(const SearchObserver& observer, const Pair& offer) {
  if (observer.Offered) observer.Offered(offer);
}
