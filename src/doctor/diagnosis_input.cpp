// diagnosisInputOf: a pure function, so that every way a run can go is a table row.
#include "doctor/diagnosis_input.h"

#include <algorithm>

#include "discovery/address.h"
#include "discovery/probe_class.h"
#include "discovery/scan_targets.h"
#include "discovery/sweep_rule.h"
#include "doctor/doctor_addresses.h"

namespace {
// Turns the raw facts of one run into the DiagnosisInput. diagnosisInputOf copies or reshapes each
// fact, and the helpers before it drop repeats, pick the swept networks and wrap bare outcomes as
// findings. A typed address takes the place of the remembered record throughout. Nothing is probed
// here and no state is kept, so equal facts give equal input.
HostFinding probedHost(const std::string& ip, const ProbeOutcome& outcome) {
  HostFinding host;
  host.IP = ip;
  host.Outcome = outcome;
  return host;
}

std::vector<std::string> gatewaysOf(const std::vector<InterfaceRecord>& interfaces) {
  std::vector<std::string> gateways;
  for (const auto& record : interfaces) {
    for (const auto& gateway : record.Gateways) {
      // Comparing the parsed and rewritten form lets one gateway listed by two adapters count
      // once; entries that are not IPv4 are dropped.
      const auto address = ipv4Of(gateway);
      if (address && std::find(gateways.begin(), gateways.end(), ipv4Text(*address)) == gateways.end())
        gateways.push_back(ipv4Text(*address));
    }
  }
  return gateways;
}

std::vector<LocalNetwork> sweptNetworks(const std::vector<InterfaceRecord>& interfaces, int& adapters) {
  std::vector<LocalNetwork> networks;
  adapters = 0;
  for (const auto& record : interfaces) {
    bool swept = false;
    for (const auto& entry : record.Addresses) {
      if (sweepSkipOf(record, entry) != SweepSkip::None) continue;
      // Both optionals are read unchecked: this relies on SweepSkip::None being given only to
      // entries with a valid IPv4 address and mask.
      networks.push_back(LocalNetwork{*ipv4Of(entry.Address), *ipv4MaskOf(entry)});
      swept = true;
    }
    // Counts adapters, not addresses: one adapter with two swept addresses adds two networks but
    // only 1 here.
    adapters += swept ? 1 : 0;
  }
  return networks;
}

// The lookup asks for the name and the name with ".local": one address may come back twice. The
// probe that got furthest stands for it.
std::vector<HostFinding> eachOnce(const std::vector<HostFinding>& hosts) {
  std::vector<HostFinding> once;
  for (const auto& host : hosts) {
    const auto seen =
        std::find_if(once.begin(), once.end(), [&](const HostFinding& h) { return h.IP == host.IP; });
    // On equal rank the earlier probe stays, and the order of first appearance is kept.
    if (seen == once.end()) {
      once.push_back(host);
    } else if (probeRank(host.Outcome) > probeRank(seen->Outcome)) {
      *seen = host;
    }
  }
  return once;
}
}  // namespace

DiagnosisInput diagnosisInputOf(const GatheredFacts& facts) {
  DiagnosisInput input;
  const bool typed = facts.TypedCheck.has_value();
  input.Result = facts.Result;
  input.Remembered = typed ? facts.TypedCheck : facts.Remembered;
  input.NameAnswers = eachOnce(facts.NameAnswers);
  for (const auto& [ip, outcome] : facts.Sweep) input.Sweep.push_back(probedHost(ip, outcome));
  std::sort(input.Sweep.begin(), input.Sweep.end(),
            [](const HostFinding& a, const HostFinding& b) { return addressLess(a.IP, b.IP); });
  input.Offers = facts.Offers;
  input.OffersHeard = facts.OffersHeard;
  input.Gateways = gatewaysOf(facts.Interfaces);
  for (const auto& address : pcAddresses(facts.Interfaces)) {
    input.OwnAddresses.push_back(address.IP);
    if (address.State == AddressState::Duplicate) input.DuplicateAddresses.push_back(address.IP);
  }
  input.Networks = sweptNetworks(facts.Interfaces, input.Progress.Adapters);
  input.RememberedIP = typed ? facts.TypedCheck->IP : facts.Searched.IP;
  input.RememberedName = typed ? std::string() : facts.Searched.Name;
  input.Typed = typed;
  input.LookupUnanswered = facts.LookupUnanswered;

  auto& progress = input.Progress;
  progress.TotalMs = facts.SearchMs;
  progress.RememberedMs = typed ? facts.TypedMs : facts.Remembered ? facts.RememberedMs : 0;
  // The name step ends where the sweep begins, or with the search if there was no sweep: a start
  // at 400 and a sweep at 2900 give 2500 ms.
  if (facts.NameStartMs) progress.NameMs = facts.SweepStartMs.value_or(facts.SearchMs) - *facts.NameStartMs;
  // Without targets the sweep's counters all stay 0, as for a step that did not run.
  if (facts.SweepStartMs && facts.Targets > 0) {
    progress.SweepMs = facts.SearchMs - *facts.SweepStartMs;
    progress.Targets = facts.Targets;
    progress.Probed = facts.Sweep.size();
    progress.Cancelled =
        static_cast<std::size_t>(std::count_if(facts.Sweep.begin(), facts.Sweep.end(), [](const auto& probe) {
          return probe.second.Failure == ProbeFailure::Cancelled;
        }));
  }
  return input;
}
