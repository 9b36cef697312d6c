// The verdict rule. The sentences name the addresses and the step to take; docs/troubleshooting.md
// explains each code.
#include "discovery/diagnosis.h"

#include <functional>
#include <set>

#include "discovery/probe_class.h"
#include "discovery/selection.h"

namespace {
constexpr std::size_t kListedAddresses = 5;

Verdict verdict(std::string code, std::string text) { return Verdict{std::move(code), std::move(text)}; }

std::vector<std::string> ipsWhere(const std::vector<HostFinding>& hosts,
                                  const std::function<bool(const HostFinding&)>& keep) {
  std::vector<std::string> ips;
  std::set<std::string> seen;
  for (const auto& host : hosts) {
    if (keep(host) && seen.insert(host.IP).second) ips.push_back(host.IP);
  }
  return ips;
}

std::string firstReason(const std::vector<HostFinding>& hosts, const std::string& ip) {
  for (const auto& host : hosts) {
    if (host.IP == ip) return probeReason(host.Outcome);
  }
  return {};
}

bool isClass(const HostFinding& host, ProbeClass probeClass) { return probeClassOf(host.Outcome) == probeClass; }

// The verdict that this group of hosts supports on its own, if any.
std::optional<Verdict> failureAmong(const std::vector<HostFinding>& hosts) {
  auto ips = ipsWhere(hosts, [](const HostFinding& h) { return isClass(h, ProbeClass::WrongPage); });
  if (!ips.empty()) {
    return verdict("wrong-server", addressList(ips) + " answer" + (ips.size() == 1 ? "s" : "") +
                                       " on TCP 8787 with another page (" + firstReason(hosts, ips[0]) +
                                       "): another program holds port 8787 there; stop it or give it "
                                       "another port, then start the waiter server.");
  }
  ips = ipsWhere(hosts, [](const HostFinding& h) { return isClass(h, ProbeClass::Error) && hostAnswered(h.Outcome); });
  if (!ips.empty()) {
    return verdict("server-error", addressList(ips) + " accept" + (ips.size() == 1 ? "s" : "") +
                                       " connections on TCP 8787 but the answer fails (" +
                                       firstReason(hosts, ips[0]) +
                                       "): the waiter server there is hung or overloaded, or another "
                                       "program holds the port; restart the waiter server.");
  }
  ips = ipsWhere(hosts, [](const HostFinding& h) { return isClass(h, ProbeClass::Refused); });
  if (!ips.empty()) {
    return verdict("port-closed", addressList(ips) + (ips.size() == 1 ? " is" : " are") +
                                      " on the network but nothing listens on TCP 8787 (connection "
                                      "refused): start the waiter server on the register.");
  }
  ips = ipsWhere(hosts, [](const HostFinding& h) { return isClass(h, ProbeClass::NoAnswer) && h.NeighbourAlive; });
  if (!ips.empty()) {
    return verdict("port-filtered", addressList(ips) + (ips.size() == 1 ? " is" : " are") +
                                        " on the network (answered address resolution) but TCP 8787 stays "
                                        "silent: the register's firewall drops it; add the inbound rule "
                                        "for TCP 8787 on the register.");
  }
  return std::nullopt;
}

std::string registerList(const std::vector<Pair>& found) {
  std::vector<std::string> items;
  for (const auto& pair : found) items.push_back(pair.Name.empty() ? pair.IP : pair.IP + " (" + pair.Name + ")");
  return addressList(items);
}
}  // namespace

std::string addressList(const std::vector<std::string>& addresses) {
  const std::size_t shown = std::min(addresses.size(), kListedAddresses);
  std::string text;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += (i + 1 == shown && shown == addresses.size()) ? " and " : ", ";
    text += addresses[i];
  }
  if (shown < addresses.size()) text += " and " + std::to_string(addresses.size() - shown) + " more";
  return text;
}

Verdict diagnose(const DiagnosisInput& input) {
  const ScanResult& result = input.Result;
  const std::string& selected = result.Selected.IP;
  if (!selected.empty()) {
    if (result.Outcome == ScanOutcome::RememberedAddress)
      return verdict("connected-by-record", "The remembered register " + selected +
                                                " answers its waiter page: the program connects to it; "
                                                "nothing to do.");
    if (result.Outcome == ScanOutcome::RememberedName)
      return verdict("found-by-name", "The register now answers at " + selected + ", found by its name " +
                                          result.Selected.Name +
                                          ": the program connects and remembers it; give the register a "
                                          "fixed address (DHCP reservation) so it stays there.");
    return verdict("found-by-sweep", "The sweep found the register at " + selected +
                                         ": the program connects to it and remembers it; nothing to do.");
  }
  if (result.Found.size() > 1)
    return verdict("several-registers", "Several registers answer: " + registerList(result.Found) +
                                            "; the program does not guess: connect once by typing the "
                                            "right address with \"IP İLE BAĞLAN\", or stop the waiter "
                                            "server that should not run.");
  if (result.Outcome == ScanOutcome::NoPrivateAddress)
    return verdict("no-private-address",
                   "This PC has no private IPv4 address (10.x, 172.16-31.x, 192.168.x), so nothing was "
                   "searched: check the cable or the Wi-Fi connection and DHCP, or ask for a private "
                   "address plan.");

  std::vector<std::string> failedOffers;
  std::set<std::string> seen;
  for (const auto& offer : input.Offers) {
    if (!offer.Outcome.Ok && seen.insert(offer.Offer.IP).second) {
      failedOffers.push_back(offer.Offer.IP + " (" + offer.Offer.Name + ", " + probeReason(offer.Outcome) + ")");
    }
  }
  if (!failedOffers.empty())
    return verdict("offer-page-fails", addressList(failedOffers) +
                                           " announce" + (failedOffers.size() == 1 ? "s" : "") +
                                           " a register over UDP but the waiter page fails: the register "
                                           "program runs but its waiter server does not answer on TCP "
                                           "8787; restart the waiter server and check the register's "
                                           "firewall for TCP 8787.");

  // The remembered address says most about the register itself, then its name's answers, then the rest.
  if (input.Remembered) {
    if (auto found = failureAmong({*input.Remembered})) return *found;
  }
  if (auto found = failureAmong(input.NameAnswers)) return *found;
  if (auto found = failureAmong(input.Sweep)) return *found;
  return verdict("nothing-alive",
                 "No host on this PC's networks answered at all: this PC is on another network than the "
                 "register, or the Wi-Fi keeps its clients apart; put both on the same staff network "
                 "(not a guest Wi-Fi).");
}
