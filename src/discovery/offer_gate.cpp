// The offer gate: per sender, how many offers are admitted, which wait, and who is refused.
#include "discovery/offer_gate.h"

#include <utility>

#include "discovery/probe_class.h"

OfferGate::Turn OfferGate::admit(const Pair& offer) {
  if (Refused.contains(offer.IP)) return Turn::Never;
  const auto count = ++Admitted[offer.IP];
  if (count > PerSender) return Turn::Never;
  if (count == 1) return Turn::Now;
  Deferred.push_back(offer);
  return Turn::Later;
}

std::optional<Pair> OfferGate::nextDeferred() {
  while (!Deferred.empty()) {
    Pair next = std::move(Deferred.front());
    Deferred.pop_front();
    // Its sender may have been refused since it was kept.
    if (stillWanted(next.IP)) return next;
  }
  return std::nullopt;
}

void OfferGate::failed(const std::string& sender, const ProbeOutcome& outcome) {
  if (!failedBeforeResponse(outcome)) Refused.insert(sender);
}

ProbeLimits offerProbeLimits(const std::string& sender, const std::string& rememberedIP) {
  return !rememberedIP.empty() && sender == rememberedIP ? kKnownAddressProbeLimits : kCandidateProbeLimits;
}
