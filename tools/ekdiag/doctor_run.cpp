// The doctor's collector. The search itself is findMain with an observer; nothing here changes what
// it probes or when.
#include "doctor_run.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "connection/app_launch.h"
#include "connection/time_limits.h"
#include "connection/pairing_record.h"
#include "discovery/address.h"
#include "discovery/probe_class.h"
#include "discovery/search.h"
#include "discovery/selection.h"
#include "doctor_addresses.h"
#include "doctor_record.h"
#include "os/neighbours.h"

namespace {
constexpr std::size_t kLogLines = 5;

// The observer's side: filled from the search's threads under one lock.
struct Observed {
  std::mutex Mutex;
  std::optional<HostFinding> Remembered;
  std::vector<HostFinding> NameAnswers;
  std::map<std::string, ProbeOutcome> Sweep;
  std::vector<OfferFinding> Offers;  // senders once, the latest probe wins

  void probed(SearchStage stage, const Pair& target, const ProbeOutcome& outcome) {
    std::lock_guard lock(Mutex);
    switch (stage) {
      case SearchStage::Remembered:
        Remembered = HostFinding{target.IP, outcome};
        break;
      case SearchStage::Name:
        NameAnswers.push_back(HostFinding{target.IP, outcome});
        break;
      case SearchStage::Sweep:
        Sweep[target.IP] = outcome;
        break;
      case SearchStage::Offer:
        offerFinding(target).Outcome = outcome;
        break;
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

std::optional<NeighbourEntry> entryFor(const NeighbourTable& table, const std::string& ip) {
  for (const auto& entry : table.Entries) {
    if (ipv4Text(entry.Address) == ip) return entry;
  }
  return std::nullopt;
}

bool neighbourAlive(const NeighbourTable& table, const std::string& ip) {
  const auto entry = entryFor(table, ip);
  return entry && answeredResolution(*entry);
}

std::string neighbourDetail(const NeighbourEntry& entry) {
  const std::string hardware = hardwareText(entry.Hardware);
  return "ARP " + entry.State + (hardware.empty() ? "" : " " + hardware);
}

// Numeric order, so that 192.168.1.9 comes before 192.168.1.10.
bool addressBefore(const std::string& a, const std::string& b) {
  return parseIP(a).value_or(IpAddress{}).Bytes < parseIP(b).value_or(IpAddress{}).Bytes;
}

// " (incomplete 200, failed 48)", or "" for none.
std::string statesText(const std::map<std::string, int>& states) {
  std::string text;
  for (const auto& [state, count] : states) text += (text.empty() ? " (" : ", ") + state + " " + std::to_string(count);
  return text.empty() ? text : text + ")";
}

void summariseSweep(DoctorReport& report, const std::map<std::string, ProbeOutcome>& sweep,
                    const NeighbourTable& table) {
  std::map<std::string, int> untrusted;  // the system's state of each entry that does not count
  report.Neighbours.Read = true;
  report.Neighbours.Readable = table.Readable;
  for (const auto& [ip, outcome] : sweep) {
    ++report.Probed;
    const ProbeClass probeClass = probeClassOf(outcome);
    ++report.Counts[probeClassName(probeClass)];
    const auto entry = entryFor(table, ip);
    const bool resolved = entry && answeredResolution(*entry);
    if (entry) ++(resolved ? report.Neighbours.Resolved : report.Neighbours.Unresolved);
    if (entry && !resolved) ++untrusted[entry->State + (hardwareText(entry->Hardware).find_first_not_of("0:") ==
                                                                std::string::npos
                                                            ? ""
                                                            : " with a hardware address")];
    if (!hostAnswered(outcome) && !resolved) continue;
    std::string detail = probeReason(outcome);
    if (entry && resolved) detail += "; " + neighbourDetail(*entry);
    report.Alive.push_back(AliveHost{ip, probeClassName(probeClass), detail});
  }
  std::sort(report.Alive.begin(), report.Alive.end(),
            [](const AliveHost& a, const AliveHost& b) { return addressBefore(a.IP, b.IP); });
  report.Neighbours.Note =
      !table.Readable ? "The neighbour table could not be read: a silent host cannot be told from an absent one."
                      : std::to_string(report.Neighbours.Resolved) +
                            " swept addresses answered address resolution; " +
                            std::to_string(report.Neighbours.Unresolved) +
                            " more are listed as incomplete, failed or without a hardware address and are not "
                            "counted as alive" + statesText(untrusted) + ".";
}

std::vector<HostFinding> withNeighbours(std::vector<HostFinding> hosts, const NeighbourTable& table) {
  for (auto& host : hosts) host.NeighbourAlive = neighbourAlive(table, host.IP);
  return hosts;
}
}  // namespace

DoctorReport collectDiagnosis(const std::string& dataFolder) {
  DoctorReport report;
  const auto started = Clock::now();
  const auto interfaces = listInterfaces();
  report.Addresses = pcAddresses(interfaces);
  report.Targets = scanTargetsFrom(interfaces);

  report.DataFolder = dataFolder;
  report.Json = readJsonRecord(dataFolder);
  report.Legacy = readLegacyRecord(dataFolder);
  report.Loaded = loadPair(dataFolder);
  report.LogTail = logTail(dataFolder, kLogLines);

  Observed observed;
  SearchSetup setup;
  setup.Targets = [&] { return report.Targets; };
  setup.Observer.Probed = [&](SearchStage stage, const Pair& target, const ProbeOutcome& outcome) {
    observed.probed(stage, target, outcome);
  };
  setup.Observer.Offered = [&](const Pair& offer) { observed.offered(offer); };
  const auto searchStarted = Clock::now();
  report.Result = findMain(withTimeout(backgroundContext(), kSearchTimeout), report.Loaded.Name, report.Loaded.IP, setup);
  report.SearchMs = std::chrono::duration_cast<Millis>(Clock::now() - searchStarted).count();

  // findMain has joined every task: the observer is not called any more.
  const ScanOutcome how = report.Result.Outcome;
  report.NameLookedUp = hostLabel(report.Loaded.Name) && how != ScanOutcome::RememberedAddress;
  report.SweepRan = !report.Targets.hosts.empty() && how != ScanOutcome::RememberedAddress &&
                    how != ScanOutcome::RememberedName;
  report.Offers = observed.Offers;
  for (const char* name : {"register", "wrong-page", "refused", "no-answer", "error"}) report.Counts[name] = 0;
  // Read right after the sweep, while the kernel still holds what its probes resolved.
  const NeighbourTable table = report.SweepRan ? readNeighbours() : NeighbourTable{};
  if (report.SweepRan) summariseSweep(report, observed.Sweep, table);
  report.Remembered = observed.Remembered;
  if (report.Remembered) report.Remembered->NeighbourAlive = neighbourAlive(table, report.Remembered->IP);
  report.NameAnswers = withNeighbours(observed.NameAnswers, table);

  std::vector<HostFinding> sweep;
  for (const auto& [ip, outcome] : observed.Sweep) sweep.push_back(HostFinding{ip, outcome, neighbourAlive(table, ip)});
  std::sort(sweep.begin(), sweep.end(), [](const HostFinding& a, const HostFinding& b) { return addressBefore(a.IP, b.IP); });
  report.Conclusion = diagnose(DiagnosisInput{report.Result, report.Remembered, report.NameAnswers, sweep, report.Offers});

  report.EdgeCandidates = edgeCandidates(edgeRootsFromEnvironment());
  report.EdgePath = firstExistingEdge(report.EdgeCandidates);
  report.ElapsedMs = std::chrono::duration_cast<Millis>(Clock::now() - started).count();
  return report;
}
