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
#include "doctor/presence.h"
#include "discovery/probe.h"
#include "discovery/probe_class.h"
#include "discovery/search.h"
#include "discovery/selection.h"
#include "doctor/doctor_addresses.h"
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

// Numeric order, so that 192.168.1.9 comes before 192.168.1.10.
bool addressBefore(const std::string& a, const std::string& b) {
  return parseIP(a).value_or(IpAddress{}).Bytes < parseIP(b).value_or(IpAddress{}).Bytes;
}

void summariseSweep(DoctorReport& report, const std::vector<HostFinding>& sweep, const NeighbourTable& table) {
  report.Neighbours.Read = true;
  report.Neighbours.Readable = table.Readable;
  for (const auto& host : sweep) {
    ++report.Probed;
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
    for (const auto& entry : record.Addresses) {
      if (sweepSkipOf(record, entry) != SweepSkip::None) continue;
      const auto& mask = entry.Mask.Bytes;
      networks.push_back(LocalNetwork{*ipv4Of(entry.Address), {mask[0], mask[1], mask[2], mask[3]}});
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
  return (typed ? kManualCheckTimeout : Millis(0)) + kSearchTimeout + kFreshResolutionLimit * static_cast<int>(kFreshResolutions);
}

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
  report.CrashDumps = crashDumps(dataFolder);
  report.TypedIP = typedIP;
  // A typed address is checked alone, as "IP İLE BAĞLAN" checks it: one probe under the button's limit.
  // The search after it starts from no record at all, to show where a register answers instead.
  std::optional<HostFinding> typed;
  long long typedMs = 0;
  if (!typedIP.empty()) {
    const auto probeStarted = Clock::now();
    typed = probedHost(typedIP, checkTypedAddress(typedIP));
    typedMs = msSince(probeStarted);
  }
  const Pair searched = typed ? Pair{} : report.Loaded;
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
  // Once the typed address answers, the button is done: there is nothing to search for.
  if (typed && typed->Outcome.Ok) {
    report.Result = scanResultOf(ScanOutcome::ManualConfirmed, Pair{"", typedIP}, {Pair{"", typedIP}});
  } else {
    report.Result = findMain(withTimeout(backgroundContext(), kSearchTimeout), searched.Name, searched.IP, setup);
  }
  report.SearchMs = msSince(searchStarted);

  // findMain has joined every task: the observer is not called any more.
  const ScanOutcome how = report.Result.Outcome;
  report.NameLookedUp = steps.NameStartMs.has_value();
  report.SweepRan = steps.SweepStartMs.has_value() && !report.Targets.hosts.empty();
  for (const ProbeClass probeClass : kProbeClasses) report.Counts[probeClass] = 0;

  DiagnosisInput& input = report.Diagnosis;
  input.Result = report.Result;
  input.Remembered = typed ? typed : observed.Remembered;
  input.NameAnswers = observed.NameAnswers;
  for (const auto& [ip, outcome] : observed.Sweep) input.Sweep.push_back(probedHost(ip, outcome));
  std::sort(input.Sweep.begin(), input.Sweep.end(),
            [](const HostFinding& a, const HostFinding& b) { return addressBefore(a.IP, b.IP); });
  input.Offers = observed.Offers;
  input.Gateways = gatewaysOf(interfaces);
  for (const auto& address : report.Addresses) {
    input.OwnAddresses.push_back(address.IP);
    if (address.State == AddressState::Duplicate) input.DuplicateAddresses.push_back(address.IP);
  }
  input.Networks = sweptNetworks(interfaces, input.Progress.Adapters);
  input.RememberedIP = typed ? typedIP : searched.IP;
  input.Typed = typed.has_value();

  auto& progress = input.Progress;
  progress.TotalMs = report.SearchMs;
  progress.RememberedMs = typed ? typedMs : observed.Remembered ? observed.RememberedMs : 0;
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
  const bool answered = how == ScanOutcome::RememberedAddress || how == ScanOutcome::ManualConfirmed;
  const NeighbourTable table = anyProbe && !answered ? readNeighbours() : NeighbourTable{};
  judgeSilentHosts(report, input, table);
  if (report.SweepRan) summariseSweep(report, input.Sweep, table);
  report.Conclusion = diagnose(input);

  report.EdgeCandidates = edgeCandidates(edgeRootsFromEnvironment());
  report.EdgePath = firstExistingEdge(report.EdgeCandidates);
  report.ElapsedMs = msSince(started);
  return report;
}
