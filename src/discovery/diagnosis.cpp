// The verdict rule: decided on the probes' failure codes and the search's outcome, never on their
// words. docs/troubleshooting.md explains each code.
#include "discovery/diagnosis.h"

#include <algorithm>
#include <functional>
#include <set>

#include "discovery/address.h"
#include "discovery/probe_class.h"

namespace {
Verdict verdict(std::string code, std::vector<std::string> hosts = {}, std::vector<std::string> others = {}) {
  return Verdict{std::move(code), std::move(hosts), std::move(others), {}, false};
}

bool isClass(const HostFinding& host, ProbeClass probeClass) { return probeClassOf(host.Outcome) == probeClass; }

bool silentButPresent(const HostFinding& host) {
  return isClass(host, ProbeClass::NoAnswer) && host.Present != Presence::Unknown;
}

// What the search's own steps can blame: every host but the gateways and this PC itself.
struct Blame {
  const DiagnosisInput& Input;

  bool excluded(const std::string& ip) const {
    const auto& gateways = Input.Gateways;
    const auto& own = Input.OwnAddresses;
    return std::find(gateways.begin(), gateways.end(), ip) != gateways.end() ||
           std::find(own.begin(), own.end(), ip) != own.end();
  }

  std::vector<const HostFinding*> where(const std::vector<HostFinding>& hosts,
                                        const std::function<bool(const HostFinding&)>& keep) const {
    std::vector<const HostFinding*> found;
    std::set<std::string> seen;
    for (const auto& host : hosts) {
      if (!excluded(host.IP) && keep(host) && seen.insert(host.IP).second) found.push_back(&host);
    }
    return found;
  }
};

std::vector<std::string> ipsOf(const std::vector<const HostFinding*>& hosts) {
  std::vector<std::string> ips;
  for (const auto* host : hosts) ips.push_back(host->IP);
  return ips;
}

// The verdict that this group of hosts supports on its own, if any.
std::optional<Verdict> failureAmong(const Blame& blame, const std::vector<HostFinding>& hosts) {
  auto wrong = blame.where(hosts, [](const HostFinding& h) { return isClass(h, ProbeClass::WrongPage); });
  if (!wrong.empty()) {
    Verdict v = verdict("wrong-server", ipsOf(wrong));
    v.Reason = probeReason(wrong.front()->Outcome);
    return v;
  }
  auto broken = blame.where(hosts, [](const HostFinding& h) {
    return isClass(h, ProbeClass::Error) && hostAnswered(h.Outcome);
  });
  if (!broken.empty()) {
    Verdict v = verdict("server-error", ipsOf(broken));
    v.Reason = probeReason(broken.front()->Outcome);
    return v;
  }
  const auto refused = blame.where(hosts, [](const HostFinding& h) { return isClass(h, ProbeClass::Refused); });
  const auto silent = blame.where(hosts, silentButPresent);
  // A printer that refuses and a firewalled register look alike to nobody: each group means
  // something else, so neither is picked over the other.
  if (!refused.empty() && !silent.empty()) return verdict("closed-and-filtered", ipsOf(silent), ipsOf(refused));
  if (!refused.empty()) return verdict("port-closed", ipsOf(refused));
  if (!silent.empty()) {
    Verdict v = verdict("port-filtered", ipsOf(silent));
    v.OldEvidence = std::any_of(silent.begin(), silent.end(),
                                [](const HostFinding* h) { return h->Present == Presence::TableOnly; });
    return v;
  }
  return std::nullopt;
}

bool inNetwork(const Ipv4Bytes& address, const LocalNetwork& network) {
  for (std::size_t i = 0; i < address.size(); ++i) {
    if ((address[i] & network.Mask[i]) != (network.Address[i] & network.Mask[i])) return false;
  }
  return true;
}

bool offNetwork(const DiagnosisInput& input) {
  if (input.Networks.empty() || !canonicalIPv4(input.RememberedIP)) return false;
  const auto address = parseIP(input.RememberedIP);
  const auto bytes = address ? ipv4Of(*address) : std::nullopt;
  if (!bytes) return false;
  return std::none_of(input.Networks.begin(), input.Networks.end(),
                      [&](const LocalNetwork& n) { return inNetwork(*bytes, n); });
}

bool cutShort(const SearchProgress& progress) {
  return progress.Probed < progress.Targets || progress.Cancelled > 0;
}

std::vector<std::string> networkTexts(const std::vector<LocalNetwork>& networks) {
  std::vector<std::string> texts;
  for (const auto& n : networks) {
    int bits = 0;
    for (auto byte : n.Mask) bits += __builtin_popcount(byte);
    Ipv4Bytes base{};
    for (std::size_t i = 0; i < base.size(); ++i) base[i] = n.Address[i] & n.Mask[i];
    texts.push_back(ipv4Text(base) + "/" + std::to_string(bits));
  }
  return texts;
}

std::vector<std::string> registerList(const std::vector<Pair>& found) {
  std::vector<std::string> items;
  for (const auto& pair : found) items.push_back(pair.Name.empty() ? pair.IP : pair.IP + " (" + pair.Name + ")");
  return items;
}
}  // namespace

Verdict diagnose(const DiagnosisInput& input) {
  const ScanResult& result = input.Result;
  const std::string& selected = result.Selected.IP;
  if (!selected.empty()) {
    if (result.Outcome == ScanOutcome::RememberedAddress) return verdict("connected-by-record", {selected});
    if (result.Outcome == ScanOutcome::RememberedName) return verdict("found-by-name", {selected});
    return verdict("found-by-sweep", {selected});
  }
  if (result.Found.size() > 1) return verdict("several-registers", registerList(result.Found));
  if (result.Outcome == ScanOutcome::NoPrivateAddress) return verdict("no-private-address");

  std::vector<std::string> failedOffers;
  std::set<std::string> seen;
  for (const auto& offer : input.Offers) {
    if (!offer.Outcome.Ok && seen.insert(offer.Offer.IP).second) {
      failedOffers.push_back(offer.Offer.IP + " (" + offer.Offer.Name + ", " + probeReason(offer.Outcome) + ")");
    }
  }
  if (!failedOffers.empty()) return verdict("offer-page-fails", failedOffers);

  // A remembered address that answered TCP is reachable after all (a routed network): judge its answer.
  const bool rememberedAnswered = input.Remembered && hostAnswered(input.Remembered->Outcome);
  if (!rememberedAnswered && offNetwork(input))
    return verdict("remembered-off-network", {input.RememberedIP}, networkTexts(input.Networks));

  // The remembered address says most about the register itself, then its name's answers, then the rest.
  const Blame blame{input};
  if (input.Remembered) {
    if (auto found = failureAmong(blame, {*input.Remembered})) return *found;
  }
  if (auto found = failureAmong(blame, input.NameAnswers)) return *found;
  // A sweep that did not finish may have missed the register itself: what it did see is no verdict.
  if (cutShort(input.Progress)) return verdict("search-cut-short");
  if (auto found = failureAmong(blame, input.Sweep)) return *found;

  std::vector<std::string> gateways;
  for (const auto& host : input.Sweep) {
    const bool gateway = std::find(input.Gateways.begin(), input.Gateways.end(), host.IP) != input.Gateways.end();
    if (gateway && (hostAnswered(host.Outcome) || host.Present != Presence::Unknown)) gateways.push_back(host.IP);
  }
  if (!gateways.empty()) return verdict("only-gateway-alive", {}, gateways);
  return verdict("nothing-alive");
}
