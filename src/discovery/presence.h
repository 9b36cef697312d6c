// Whether a host that stayed silent on TCP is there at all, on this run's evidence: a fresh address
// resolution where the system can ask for one, else a neighbour entry the system calls confirmed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "discovery/diagnosis.h"
#include "os/neighbours.h"

// Asks whether an address answers address resolution now; nullopt where the platform cannot tell.
using FreshResolution = std::function<std::optional<bool>(const Ipv4Bytes&)>;

struct PresenceCheck {
  int Asked = 0;         // addresses resolved afresh (the answer had a value)
  bool Fresh = false;    // at least one fresh answer came back
  bool TableOnly = false;  // at least one host counted on its neighbour entry alone
};

// The table's entry for the address text, or null.
const NeighbourEntry* neighbourEntryFor(const NeighbourTable& table, const std::string& ip);

// Sets Present on each silent host (no answer on TCP) that is not excluded. Hosts whose entry is
// confirmed or lingering are asked about afresh, at most `freshLimit` of them in the given order (the
// ones a verdict would name first); the platform's nullopt, or a host past the limit, falls back to
// the entry: only a confirmed one counts. A host asked about without an answer is judged on the
// table as `reread` gives it afterwards (a resolution that ran out of time has left its entry
// unresolved; where the system cannot ask, the entry is as it was). Hosts that answered TCP are left.
PresenceCheck judgePresence(std::vector<HostFinding*> hosts, const NeighbourTable& table,
                            const std::vector<std::string>& excluded, const FreshResolution& resolve,
                            std::size_t freshLimit, const std::function<NeighbourTable()>& reread = {});
