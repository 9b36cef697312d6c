// The doctor's collector. The search itself is findMain with an observer and timed wrappers around its
// own target list and name lookup; nothing here changes what it probes or when.
#include "doctor_run.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "connection/app_launch.h"
#include "connection/time_limits.h"
#include "connection/pairing_record.h"
#include "discovery/address.h"
#include "discovery/presence.h"
#include "discovery/probe_class.h"
#include "discovery/search.h"
#include "discovery/selection.h"
#include "doctor_addresses.h"
#include "doctor_host.h"
#include "doctor_record.h"
#include "os/neighbours.h"

namespace {
constexpr std::size_t kLogLines = 5;
// Fresh resolutions are asked one after another, each bounded: a handful covers the hosts a verdict
// names (the remembered address first) without making the technician wait long.
constexpr std::size_t kFreshResolutions = 6;
constexpr Millis kFreshResolutionLimit{1000};

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<Millis>(Clock::now() - start).count();
}

// Of several probes of one sender, the one that got furthest tells most about it.
int probeRank(const ProbeOutcome& outcome) {
  if (outcome.Ok) return 3;
  if (hostAnswered(outcome)) return 2;
  return outcome.Failure == ProbeFailure::NotProbed ? 0 : 1;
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
        Remembered = HostFinding{target.IP, outcome};
        RememberedMs = atMs;
        break;
      case SearchStage::Name:
        NameAnswers.push_back(HostFinding{target.IP, outcome});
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

std::string neighbourDetail(const NeighbourEntry& entry) {
  const std::string hardware = hardwareText(entry.Hardware);
  return "ARP " + entry.State + (hardware.empty() ? "" : " " + hardware);
}

// Numeric order, so that 192.168.1.9 comes before 192.168.1.10.
bool addressBefore(const std::string& a, const std::string& b) {
  return parseIP(a).value_or(IpAddress{}).Bytes < parseIP(b).value_or(IpAddress{}).Bytes;
}

void summariseSweep(DoctorReport& report, const std::vector<HostFinding>& sweep, const NeighbourTable& table) {
  report.Neighbours.Read = true;
  report.Neighbours.Readable = table.Readable;
  for (const auto& host : sweep) {
    ++report.Probed;
    const ProbeClass probeClass = probeClassOf(host.Outcome);
    ++report.Counts[probeClassName(probeClass)];
    const NeighbourEntry* entry = neighbourEntryFor(table, host.IP);
    const bool present = hostAnswered(host.Outcome) || host.Present != Presence::Unknown;
    if (entry) {
      ++(present ? report.Neighbours.Resolved : report.Neighbours.Unresolved);
      if (!present) ++report.Neighbours.Uncounted[entry->State];
    }
    if (!present) continue;
    std::string detail = probeReason(host.Outcome);
    if (entry) detail += "; " + neighbourDetail(*entry);
    report.Alive.push_back(AliveHost{host.IP, probeClassName(probeClass), detail});
  }
}

std::vector<std::string> gatewaysOf(const std::vector<InterfaceRecord>& interfaces) {
  std::vector<std::string> gateways;
  for (const auto& record : interfaces) {
    for (const auto& gateway : record.Gateways) {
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
    for (const auto& item : pcAddresses({record})) {
      if (!item.Skipped.empty()) continue;
      const auto address = parseIP(item.IP);
      const auto mask = parseIP(item.Mask);
      if (!address || !mask) continue;
      networks.push_back(LocalNetwork{*ipv4Of(*address), *ipv4Of(*mask)});
      swept = true;
    }
    adapters += swept ? 1 : 0;
  }
  return networks;
}

void judgeSilentHosts(DoctorReport& report, DiagnosisInput& input, const NeighbourTable& table) {
  std::vector<HostFinding*> hosts;
  if (input.Remembered) hosts.push_back(&*input.Remembered);
  for (auto& host : input.NameAnswers) hosts.push_back(&host);
  for (auto& host : input.Sweep) hosts.push_back(&host);
  std::vector<std::string> excluded = input.Gateways;
  excluded.insert(excluded.end(), input.OwnAddresses.begin(), input.OwnAddresses.end());
  const auto check = judgePresence(
      hosts, table, excluded, [](const Ipv4Bytes& address) { return resolveNeighbourNow(address, kFreshResolutionLimit); },
      kFreshResolutions, readNeighbours);
  report.Neighbours.AskedAfresh = check.Asked;
  report.Neighbours.Evidence = check.TableOnly ? PresenceEvidence::TableOnly
                               : check.Fresh  ? PresenceEvidence::Fresh
                                              : PresenceEvidence::None;
}
}  // namespace

Millis doctorTimeLimit() { return kSearchTimeout + kFreshResolutionLimit * static_cast<int>(kFreshResolutions); }

DoctorReport collectDiagnosis(const std::string& dataFolder, const std::string& typedIP) {
  DoctorReport report;
  const auto started = Clock::now();
  describeHost(report);
  const auto interfaces = listInterfaces();
  report.Adapters = pcAdapters(interfaces);
  report.Addresses = pcAddresses(interfaces);
  report.Targets = scanTargetsFrom(interfaces);

  report.DataFolder = dataFolder;
  report.Json = readJsonRecord(dataFolder);
  report.Legacy = readLegacyRecord(dataFolder);
  report.Loaded = loadPair(dataFolder);
  report.LogTail = logTail(dataFolder, kLogLines);
  report.TypedIP = typedIP;
  // A typed address is checked alone, as the program checks it: the remembered name plays no part.
  const Pair searched = typedIP.empty() ? report.Loaded : Pair{"", typedIP};
  report.RememberedIgnored = !searched.IP.empty() && !canonicalIPv4(searched.IP);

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
    return lookupPairedHost(context, name);
  };
  setup.Observer.Probed = [&](SearchStage stage, const Pair& target, const ProbeOutcome& outcome) {
    observed.probed(stage, target, outcome, msSince(searchStarted));
  };
  setup.Observer.Offered = [&](const Pair& offer) { observed.offered(offer); };
  report.Result = findMain(withTimeout(backgroundContext(), kSearchTimeout), searched.Name, searched.IP, setup);
  report.SearchMs = msSince(searchStarted);

  // findMain has joined every task: the observer is not called any more.
  const ScanOutcome how = report.Result.Outcome;
  report.NameLookedUp = steps.NameStartMs.has_value();
  report.SweepRan = steps.SweepStartMs.has_value() && !report.Targets.hosts.empty();
  for (const char* name : {"register", "wrong-page", "refused", "no-answer", "error"}) report.Counts[name] = 0;

  DiagnosisInput& input = report.Diagnosis;
  input.Result = report.Result;
  input.Remembered = observed.Remembered;
  input.NameAnswers = observed.NameAnswers;
  for (const auto& [ip, outcome] : observed.Sweep) input.Sweep.push_back(HostFinding{ip, outcome});
  std::sort(input.Sweep.begin(), input.Sweep.end(),
            [](const HostFinding& a, const HostFinding& b) { return addressBefore(a.IP, b.IP); });
  input.Offers = observed.Offers;
  input.Gateways = gatewaysOf(interfaces);
  for (const auto& address : report.Addresses) input.OwnAddresses.push_back(address.IP);
  input.Networks = sweptNetworks(interfaces, input.Progress.Adapters);
  input.RememberedIP = searched.IP;
  input.Typed = !typedIP.empty();

  auto& progress = input.Progress;
  progress.TotalMs = report.SearchMs;
  progress.RememberedMs = observed.Remembered ? observed.RememberedMs : 0;
  if (steps.NameStartMs) progress.NameMs = steps.SweepStartMs.value_or(report.SearchMs) - *steps.NameStartMs;
  if (report.SweepRan) {
    progress.SweepMs = report.SearchMs - *steps.SweepStartMs;
    progress.Targets = report.Targets.hosts.size();
    progress.Probed = observed.Sweep.size();
    progress.Cancelled = static_cast<std::size_t>(std::count_if(input.Sweep.begin(), input.Sweep.end(), [](const HostFinding& h) {
      return h.Outcome.Failure == ProbeFailure::Cancelled;
    }));
  }

  // Read right after the search, while the system still holds what its probes resolved.
  const bool anyProbe = input.Remembered || !input.NameAnswers.empty() || report.SweepRan;
  const NeighbourTable table = anyProbe && how != ScanOutcome::RememberedAddress ? readNeighbours() : NeighbourTable{};
  judgeSilentHosts(report, input, table);
  if (report.SweepRan) summariseSweep(report, input.Sweep, table);
  report.Conclusion = diagnose(input);

  report.EdgeCandidates = edgeCandidates(edgeRootsFromEnvironment());
  report.EdgePath = firstExistingEdge(report.EdgeCandidates);
  report.ElapsedMs = msSince(started);
  return report;
}
