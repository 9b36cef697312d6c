// The presence rule. A lingering entry (stale, delay, probe) proves nothing: the doctor's own SYN
// turns a stale entry into delay, and the host may have left a minute ago.
#include "discovery/presence.h"

#include <algorithm>

#include "discovery/address.h"
#include "discovery/probe_class.h"

const NeighbourEntry* neighbourEntryFor(const NeighbourTable& table, const std::string& ip) {
  for (const auto& entry : table.Entries) {
    if (ipv4Text(entry.Address) == ip) return &entry;
  }
  return nullptr;
}

PresenceCheck judgePresence(std::vector<HostFinding*> hosts, const NeighbourTable& table,
                            const std::vector<std::string>& excluded, const FreshResolution& resolve,
                            std::size_t freshLimit, const std::function<NeighbourTable()>& reread) {
  PresenceCheck check;
  std::size_t asked = 0;
  std::vector<HostFinding*> unanswered;  // asked about, but no answer came
  for (HostFinding* host : hosts) {
    if (probeClassOf(host->Outcome) != ProbeClass::NoAnswer) continue;
    host->Present = Presence::Unknown;
    const NeighbourEntry* entry = neighbourEntryFor(table, host->IP);
    if (!entry || entry->Freshness == NeighbourFreshness::Unresolved) continue;
    if (std::find(excluded.begin(), excluded.end(), host->IP) != excluded.end()) {
      // Gateways are never blamed; their entry alone is enough to say they are there.
      if (entry->Freshness == NeighbourFreshness::Confirmed) host->Present = Presence::TableOnly;
      continue;
    }
    std::optional<bool> fresh;
    const bool asking = asked < freshLimit && resolve;
    if (asking) {
      ++asked;
      fresh = resolve(entry->Address);
    }
    if (fresh) {
      ++check.Asked;
      check.Fresh = true;
      host->Present = *fresh ? Presence::ResolvedNow : Presence::Unknown;
    } else if (asking && reread) {
      unanswered.push_back(host);
    } else if (entry->Freshness == NeighbourFreshness::Confirmed) {
      host->Present = Presence::TableOnly;
      check.TableOnly = true;
    }
  }
  if (unanswered.empty()) return check;
  const NeighbourTable after = reread();
  for (HostFinding* host : unanswered) {
    const NeighbourEntry* entry = neighbourEntryFor(after, host->IP);
    if (entry && entry->Freshness == NeighbourFreshness::Confirmed) {
      host->Present = Presence::TableOnly;
      check.TableOnly = true;
    } else {
      // The fresh question went unanswered and took the entry with it: that is this run's evidence.
      ++check.Asked;
      check.Fresh = true;
    }
  }
  return check;
}
