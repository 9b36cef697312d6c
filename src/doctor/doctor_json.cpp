// The doctor's JSON: the field names documented in docs/troubleshooting.md, kept stable for scripts.
#include <nlohmann/json.hpp>

#include "discovery/probe_class.h"
#include "discovery/sweep_rule.h"
#include "doctor/doctor_json.h"

namespace {
using Json = nlohmann::ordered_json;

// Words for the same enum as presenceName, but not the same words: ResolvedNow is
// "fresh-resolution" here and "resolved-now" there, Unknown is "none" here and "unknown" there.
// Scripts read both, so the two can't be merged.
const char* evidenceName(Presence evidence) {
  switch (evidence) {
    case Presence::ResolvedNow:
      return "fresh-resolution";
    case Presence::TableOnly:
      return "neighbour-table";
    case Presence::Unknown:
      break;
  }
  return "none";
}

const char* presenceName(Presence presence) {
  switch (presence) {
    case Presence::ResolvedNow: return "resolved-now";
    case Presence::TableOnly: return "neighbour-table";
    case Presence::Unknown: return "unknown";
  }
  return "unknown";
}

// The alive host's line for scripts: the probe's words, then the system's own word for its entry.
std::string aliveDetail(const AliveHost& host) {
  // With a reason R, a state S and a hardware address H the result is "R; ARP S H". An empty
  // hardware text gives "R; ARP S" without a trailing space, and a host with no neighbour entry
  // gives R alone.
  std::string detail = probeReason(host.Outcome);
  if (host.Neighbour) {
    const std::string hardware = hardwareText(host.Neighbour->Hardware);
    detail += "; ARP " + host.Neighbour->State + (hardware.empty() ? "" : " " + hardware);
  }
  return detail;
}

Json findingsJson(const Verdict& verdict) {
  // Starting from Json::array() makes an empty list come out as []; a default Json would come out
  // as null.
  auto findings = Json::array();
  for (const auto& f : verdict.Findings)
    findings.push_back({{"code", verdictName(f.Code)}, {"hosts", f.Hosts}, {"others", f.Others}});
  return findings;
}

// Shared by the name answers and the remembered address. "neighbourAlive" is derived from
// "presence", so TableOnly gives true with "neighbour-table", and only Unknown gives false.
Json findingJson(const HostFinding& host) {
  return {{"ip", host.IP},
          {"class", probeClassName(probeClassOf(host.Outcome))},
          {"reason", probeReason(host.Outcome)},
          {"neighbourAlive", host.Present != Presence::Unknown},
          {"presence", presenceName(host.Present)}};
}

Json recordFileJson(const RecordFile& file) {
  return {{"path", file.Path}, {"state", recordStateName(file.State)}, {"holds", pairJson(file.Holds)}};
}

Json thisPcJson(const DoctorReport& r) {
  auto addresses = Json::array();
  for (const auto& a : r.Addresses) {
    // "swept" and "skipped" both come from Skipped, so they can't disagree: "swept" is true
    // exactly when the reason is None. "duplicate" comes from the address state instead.
    addresses.push_back({{"ip", a.IP},
                         {"mask", a.Mask},
                         {"swept", a.Skipped == SweepSkip::None},
                         {"skipped", sweepSkipName(a.Skipped)},
                         {"duplicate", a.State == AddressState::Duplicate},
                         {"adapter", a.Adapter}});
  }
  auto adapters = Json::array();
  for (const auto& a : r.Adapters) {
    adapters.push_back({{"name", a.Name}, {"kind", adapterKindName(a.Kind)}, {"up", a.Up}, {"gateways", a.Gateways}});
  }
  // "targets" is the number of hosts, not their list.
  return {{"computerName", r.ComputerName},
          {"system", r.SystemVersion},
          {"adapters", adapters},
          {"addresses", addresses},
          {"targets", r.Targets.hosts.size()},
          {"broadcasts", r.Targets.broadcasts}};
}

Json sweepJson(const DoctorReport& r) {
  // Walking kProbeClasses rather than the counted results gives each class in that list a key,
  // with 0 where nothing was counted. The lookup uses count and at because the report is const and
  // operator[] would have to insert.
  Json counts = Json::object();
  for (const ProbeClass probeClass : kProbeClasses)
    counts[probeClassName(probeClass)] = r.Counts.count(probeClass) ? r.Counts.at(probeClass) : 0;
  auto alive = Json::array();
  for (const auto& host : r.Alive)
    alive.push_back({{"ip", host.IP}, {"class", probeClassName(probeClassOf(host.Outcome))}, {"detail", aliveDetail(host)}});
  // "probed" is the same number that progressJson writes, taken from the search's progress and not
  // added up from the counts.
  return {{"ran", r.SweepRan},
          {"probed", r.Diagnosis.Progress.Probed},
          {"counts", counts},
          {"alive", alive},
          {"neighbours",
           {{"read", r.Neighbours.Read},
            {"readable", r.Neighbours.Readable},
            {"resolved", r.Neighbours.Counted},
            {"unresolved", r.Neighbours.Uncounted},
            {"evidence", evidenceName(r.Neighbours.SilentHosts.Evidence)},
            {"askedAfresh", r.Neighbours.SilentHosts.AskedAfresh}}}};
}

Json progressJson(const SearchProgress& p) {
  return {{"targets", p.Targets},
          {"probed", p.Probed},
          {"cancelled", p.Cancelled},
          {"rememberedMs", p.RememberedMs},
          {"nameMs", p.NameMs},
          {"sweepMs", p.SweepMs},
          {"adapters", p.Adapters}};
}
}  // namespace

// Both keys are written even when the pair is empty, so a script can read them without testing for
// them. recordFileJson calls this from above, relying on the declaration in the header.
nlohmann::ordered_json pairJson(const Pair& pair) { return {{"machineName", pair.Name}, {"ip", pair.IP}}; }

nlohmann::ordered_json doctorJson(const DoctorReport& r) {
  const auto& d = r.Diagnosis;
  auto names = Json::array();
  for (const auto& answer : d.NameAnswers) names.push_back(findingJson(answer));
  auto offers = Json::array();
  for (const auto& o : d.Offers) {
    offers.push_back({{"name", o.Offer.Name}, {"ip", o.Offer.IP}, {"ok", o.Outcome.Ok}, {"reason", probeReason(o.Outcome)}});
  }
  // The object keeps insertion order, so the order of these entries is the order in the output.
  // The top-level code, hosts and others repeat the headline finding, while "findings" holds the
  // whole list. RememberedIP can appear in two places: under "typedIp" when Typed is set and under
  // "ignoredAddress" when RememberedIgnored is set, each an empty string otherwise. "remembered"
  // is null, not an empty object, when there is no such finding.
  return {{"verdict",
           {{"code", verdictName(r.Conclusion.headline().Code)},
            {"text", verdictText(r.Conclusion, d, Language::English)},
            {"textTr", verdictText(r.Conclusion, d, Language::Turkish)},
            {"hosts", r.Conclusion.headline().Hosts},
            {"others", r.Conclusion.headline().Others},
            {"findings", findingsJson(r.Conclusion)}}},
          {"version", r.Version},
          {"startedAt", r.StartedAt},
          {"message", programMessage(r)},
          {"selected", pairJson(r.Diagnosis.Result.Selected)},
          {"found",
           [&] {
             // The lambda is called on the spot, so the loop can sit inside the braces and the
             // field keeps its place in the order.
             auto found = Json::array();
             for (const auto& pair : r.Diagnosis.Result.Found) found.push_back(pairJson(pair));
             return found;
           }()},
          {"thisPC", thisPcJson(r)},
          {"record",
           {{"dataFolder", r.DataFolder},
            {"json", recordFileJson(r.Json)},
            {"txt", recordFileJson(r.Legacy)},
            {"loaded", pairJson(r.Loaded)},
            {"ignoredAddress", r.RememberedIgnored ? d.RememberedIP : std::string()},
            {"logTail", r.LogTail},
            {"crashDumps",
             [&] {
               auto dumps = Json::array();
               for (const auto& dump : r.CrashDumps)
                 dumps.push_back({{"name", dump.Name}, {"time", dump.When}});
               return dumps;
             }()}}},
          {"typedIp", d.Typed ? d.RememberedIP : std::string()},
          {"remembered", d.Remembered ? findingJson(*d.Remembered) : Json(nullptr)},
          {"nameLookup", {{"done", r.NameLookedUp}, {"answers", names}}},
          {"sweep", sweepJson(r)},
          {"progress", progressJson(d.Progress)},
          {"gateways", d.Gateways},
          {"offers", offers},
          {"edge", {{"path", r.EdgePath}, {"candidates", r.EdgeCandidates}}},
          {"searchMs", r.SearchMs},
          {"elapsedMs", r.ElapsedMs}};
}
