// The doctor's collector. The search itself is findMain with an observer and timed wrappers around its
// own target list and name lookup; nothing here changes what it probes or when.
#include "doctor_run.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "connection/app_launch.h"
#include "connection/pairing_record.h"
#include "connection/time_limits.h"
#include "discovery/address.h"
#include "discovery/discover_offers.h"
#include "discovery/probe.h"
#include "discovery/probe_class.h"
#include "discovery/search.h"
#include "discovery/selection.h"
#include "discovery/udp_find.h"
#include "doctor/diagnosis_input.h"
#include "doctor/doctor_addresses.h"
#include "doctor/presence.h"
#include "doctor_host.h"
#include "doctor_record.h"
#include "os/neighbours.h"
#include "typed_check.h"

namespace {
constexpr std::size_t kLogLines = 5;
// Fresh resolutions are asked one after another, each bounded: a handful covers the hosts a verdict
// names (the remembered address first) without making the technician wait long.
constexpr std::size_t kFreshResolutions = 6;
constexpr Millis kFreshResolutionLimit{1000};

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<Millis>(Clock::now() - start).count();
}

HostFinding probedHost(const std::string& ip, const ProbeOutcome& outcome) {
  HostFinding host;
  host.IP = ip;
  host.Outcome = outcome;
  return host;
}

// The observer's side: filled from the search's threads under one lock.
struct Observed {
  std::mutex Mutex;
  std::optional<HostFinding> Remembered;
  std::vector<HostFinding> NameAnswers;
  std::map<std::string, ProbeOutcome> Sweep;
  std::vector<OfferFinding> Offers;  // senders once, their best probe
  long long RememberedMs = 0;

  void probed(SearchStage stage, const Pair& target, const ProbeOutcome& outcome, long long atMs) {
    std::lock_guard lock(Mutex);
    switch (stage) {
      case SearchStage::Remembered:
        Remembered = probedHost(target.IP, outcome);
        RememberedMs = atMs;
        break;
      case SearchStage::Name:
        NameAnswers.push_back(probedHost(target.IP, outcome));
        break;
      case SearchStage::Sweep:
        Sweep[target.IP] = outcome;
        break;
      case SearchStage::Offer: {
        auto& finding = offerFinding(target);
        if (probeRank(outcome) >= probeRank(finding.Outcome)) finding.Outcome = outcome;
        break;
      }
    }
  }
  // An offer that is never probed (a repeat from a sender that already failed) keeps its first outcome.
  void offered(const Pair& offer) {
    std::lock_guard lock(Mutex);
    offerFinding(offer);
  }
  OfferFinding& offerFinding(const Pair& offer) {
    for (auto& finding : Offers) {
      if (finding.Offer == offer) return finding;
    }
    return Offers.emplace_back(OfferFinding{offer, ProbeOutcome{false, ProbeFailure::NotProbed}});
  }
};

// When each step of the search began, as seen through the hooks it calls anyway.
struct StepClock {
  std::optional<long long> NameStartMs;
  std::optional<long long> SweepStartMs;
};

void summariseSweep(DoctorReport& report, const std::vector<HostFinding>& sweep, const NeighbourTable& table) {
  report.Neighbours.Read = true;
  report.Neighbours.Readable = table.Readable;
  for (const auto& host : sweep) {
    ++report.Counts[probeClassOf(host.Outcome)];
    const NeighbourEntry* entry = neighbourEntryFor(table, host.IP);
    const bool present = hostAnswered(host.Outcome) || host.Present != Presence::Unknown;
    if (entry) {
      ++(present ? report.Neighbours.Counted : report.Neighbours.Uncounted);
      if (!present) ++report.Neighbours.UncountedBy[entry->Freshness];
    }
    if (!present) continue;
    report.Alive.push_back(AliveHost{host.IP, host.Outcome, entry ? std::optional<NeighbourEntry>(*entry) : std::nullopt});
  }
}

void judgeSilentHosts(DoctorReport& report, DiagnosisInput& input, const NeighbourTable& table) {
  std::vector<HostFinding*> hosts;
  if (input.Remembered) hosts.push_back(&*input.Remembered);
  for (auto& host : input.NameAnswers) hosts.push_back(&host);
  for (auto& host : input.Sweep) hosts.push_back(&host);
  std::vector<std::string> excluded = input.Gateways;
  excluded.insert(excluded.end(), input.OwnAddresses.begin(), input.OwnAddresses.end());
  report.Neighbours.SilentHosts = judgePresence(
      hosts, table, excluded, [](const Ipv4Bytes& address) { return resolveNeighbourNow(address, kFreshResolutionLimit); },
      kFreshResolutions, readNeighbours);
  for (const auto& gateway : input.Gateways) {
    const NeighbourEntry* entry = neighbourEntryFor(table, gateway);
    if (entry && answeredResolution(*entry)) input.GatewayHardware.push_back(hardwareText(entry->Hardware));
  }
}
}  // namespace

Millis doctorTimeLimit(bool typed) {
  // The listening after a search that ended early is counted whole: it can follow a late answer.
  return (typed ? kManualCheckTimeout : Millis(0)) + kSearchTimeout + kListenWindow + Millis(500) +
         kFreshResolutionLimit * static_cast<int>(kFreshResolutions);
}

DoctorReport collectDiagnosis(const std::string& dataFolder, const std::string& typedIP) {
  DoctorReport report;
  const auto started = Clock::now();
  describeHost(report);
  GatheredFacts facts;
  facts.Interfaces = listInterfaces();
  report.Adapters = pcAdapters(facts.Interfaces);
  report.Addresses = pcAddresses(facts.Interfaces);
  report.Targets = networkIPsFrom(facts.Interfaces);
  facts.Targets = report.Targets.hosts.size();

  report.DataFolder = dataFolder;
  report.Json = readJsonRecord(dataFolder);
  report.Legacy = readLegacyRecord(dataFolder);
  report.Loaded = loadPair(dataFolder);
  report.LogTail = logTail(dataFolder, kLogLines);
  report.CrashDumps = crashDumps(dataFolder);
  // A typed address is checked alone, as "IP İLE BAĞLAN" checks it: one probe under the button's limit.
  // The search after it starts from no record at all, to show where a register answers instead.
  if (!typedIP.empty()) {
    const auto probeStarted = Clock::now();
    facts.TypedCheck = probedHost(typedIP, checkTypedAddress(typedIP));
    facts.TypedMs = msSince(probeStarted);
  }
  facts.Searched = facts.TypedCheck ? Pair{} : report.Loaded;
  report.RememberedIgnored = !facts.Searched.IP.empty() && !canonicalIPv4(facts.Searched.IP);

  Observed observed;
  StepClock steps;
  SearchSetup setup;
  const auto searchStarted = Clock::now();
  setup.Targets = [&] {
    steps.SweepStartMs = msSince(searchStarted);
    return report.Targets;
  };
  setup.Lookup = [&](const Context& context, const std::string& name) {
    steps.NameStartMs = msSince(searchStarted);
    auto answers = lookupPairedHost(context, name);
    // No answer, and the time the search gave the lookup is over: the resolver never answered.
    if (answers.empty() && done(context) && Clock::now() >= deadlineOf(context))
      facts.LookupUnanswered = true;
    return answers;
  };
  setup.Observer.Probed = [&](SearchStage stage, const Pair& target, const ProbeOutcome& outcome) {
    observed.probed(stage, target, outcome, msSince(searchStarted));
  };
  setup.Observer.Offered = [&](const Pair& offer) { observed.offered(offer); };
  // Once the typed address answers, the button is done: there is nothing to search for.
  if (facts.TypedCheck && facts.TypedCheck->Outcome.Ok) {
    facts.Result = scanResultOf(ScanOutcome::ManualConfirmed, Pair{"", typedIP}, {Pair{"", typedIP}});
  } else {
    facts.Result = findMain(withTimeout(backgroundContext(), kSearchTimeout), facts.Searched.Name,
                            facts.Searched.IP, setup);
  }
  facts.SearchMs = msSince(searchStarted);
  report.SearchMs = facts.SearchMs;

  // findMain has joined every task: the observer is not called any more.
  const ScanOutcome how = facts.Result.Outcome;
  report.NameLookedUp = steps.NameStartMs.has_value();
  report.SweepRan = steps.SweepStartMs.has_value() && !report.Targets.hosts.empty();
  // The search listens for offers only in its sweep. A register that answered first may still have a
  // twin under its name: listen once more, without probing the senders (a typed address that answered
  // is judged alone).
  facts.OffersHeard = report.SweepRan;
  if (!facts.TypedCheck && !report.SweepRan && !facts.Result.Selected.IP.empty() &&
      report.Targets.broadcasts.size() > 1) {
    discoverOffers(withTimeout(backgroundContext(), kListenWindow + Millis(500)), report.Targets.broadcasts,
                   [&](const Pair& offer) { observed.offered(offer); });
    facts.OffersHeard = true;
  }
  for (const ProbeClass probeClass : kProbeClasses) report.Counts[probeClass] = 0;
  facts.Remembered = observed.Remembered;
  facts.RememberedMs = observed.RememberedMs;
  facts.NameAnswers = observed.NameAnswers;
  facts.Sweep = observed.Sweep;
  facts.Offers = observed.Offers;
  facts.SweepStartMs = steps.SweepStartMs;
  facts.NameStartMs = steps.NameStartMs;
  report.Diagnosis = diagnosisInputOf(facts);
  DiagnosisInput& input = report.Diagnosis;

  // Read right after the search, while the system still holds what its probes resolved.
  const bool anyProbe = input.Remembered || !input.NameAnswers.empty() || report.SweepRan;
  const bool answered = how == ScanOutcome::RememberedAddress || how == ScanOutcome::ManualConfirmed;
  const NeighbourTable table = anyProbe ? readNeighbours() : NeighbourTable{};
  judgeSilentHosts(report, input, answered ? NeighbourTable{} : table);
  if (report.SweepRan) summariseSweep(report, input.Sweep, table);
  // Which registers and senders share a hardware address: one machine with two adapters.
  for (const auto& entry : table.Entries) {
    const std::string ip = ipv4Text(entry.Address);
    const bool register_ = std::any_of(input.Result.Found.begin(), input.Result.Found.end(),
                                       [&](const Pair& p) { return p.IP == ip; }) ||
                           std::any_of(input.Offers.begin(), input.Offers.end(),
                                       [&](const OfferFinding& o) { return o.Offer.IP == ip; });
    if (register_ && answeredResolution(entry)) input.HardwareOf[ip] = hardwareText(entry.Hardware);
  }
  report.Conclusion = diagnose(input);

  report.EdgeCandidates = edgeCandidates(edgeRootsFromEnvironment());
  report.EdgePath = firstExistingEdge(report.EdgeCandidates);
  report.ElapsedMs = msSince(started);
  return report;
}
