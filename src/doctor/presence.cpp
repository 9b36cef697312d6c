// The presence rule. A lingering entry (stale, delay, probe) proves nothing: the doctor's own SYN
// turns a stale entry into delay, and the host may have left a minute ago.
#include "doctor/presence.h"

#include <algorithm>

#include "discovery/address.h"
#include "discovery/probe_class.h"

namespace {
struct Tally {
  PresenceSummary Summary;
  bool Fresh = false;
  bool TableOnly = false;

  void countedOnTable(HostFinding& host) {
    host.Present = Presence::TableOnly;
    TableOnly = true;
  }
  void answeredAfresh() {
    ++Summary.AskedAfresh;
    Fresh = true;
  }
  PresenceSummary result() {
    Summary.Evidence = TableOnly ? Presence::TableOnly : Fresh ? Presence::ResolvedNow : Presence::Unknown;
    return Summary;
  }
};

bool confirmed(const NeighbourEntry* entry) { return entry && entry->Freshness == NeighbourFreshness::Confirmed; }
}  // namespace

const NeighbourEntry* neighbourEntryFor(const NeighbourTable& table, const std::string& ip) {
  for (const auto& entry : table.Entries) {
    if (ipv4Text(entry.Address) == ip) return &entry;
  }
  return nullptr;
}

PresenceSummary judgePresence(std::vector<HostFinding*> hosts, const NeighbourTable& table,
                              const std::vector<std::string>& excluded, const NeighbourResolver& resolve,
                              std::size_t freshLimit, const std::function<NeighbourTable()>& reread) {
  Tally tally;
  std::size_t asked = 0;
  std::vector<HostFinding*> unanswered;  // asked about, but no answer came
  for (HostFinding* host : hosts) {
    if (probeClassOf(host->Outcome) != ProbeClass::NoAnswer) continue;
    host->Present = Presence::Unknown;
    const NeighbourEntry* entry = neighbourEntryFor(table, host->IP);
    if (!entry || entry->Freshness == NeighbourFreshness::Unresolved) continue;
    if (answeredResolution(*entry)) host->Hardware = hardwareText(entry->Hardware);
    if (std::find(excluded.begin(), excluded.end(), host->IP) != excluded.end()) {
      // Gateways are never blamed, and never asked about: only a confirmed entry says they are there.
      if (confirmed(entry)) host->Present = Presence::TableOnly;
      continue;
    }
    std::optional<bool> fresh;
    const bool asking = asked < freshLimit && resolve;
    if (asking) {
      ++asked;
      fresh = resolve(entry->Address);
    }
    if (fresh) {
      tally.answeredAfresh();
      host->Present = *fresh ? Presence::ResolvedNow : Presence::Unknown;
    } else if (asking && reread) {
      unanswered.push_back(host);
    } else if (confirmed(entry)) {
      tally.countedOnTable(*host);
    }
  }
  if (unanswered.empty()) return tally.result();
  const NeighbourTable after = reread();
  for (HostFinding* host : unanswered) {
    if (confirmed(neighbourEntryFor(after, host->IP))) {
      tally.countedOnTable(*host);
    } else {
      // The fresh question went unanswered and took the entry with it: that is this run's evidence.
      tally.answeredAfresh();
    }
  }
  return tally.result();
}
