// The verdict rule: decided on the probes' failure codes and the search's outcome, never on their
// words. Every group of hosts that needs action is a finding of its own, so that one piece of evidence
// never hides another. docs/troubleshooting.md explains each code.
#include "doctor/diagnosis.h"

#include <algorithm>
#include <functional>
#include <set>

#include "discovery/address.h"
#include "discovery/probe_class.h"
#include "discovery/sweep_rule.h"

namespace {
using Hosts = std::vector<const HostFinding*>;

Finding finding(VerdictCode code, std::vector<std::string> hosts = {}, std::vector<std::string> others = {}) {
  Finding f;
  f.Code = code;
  f.Hosts = std::move(hosts);
  f.Others = std::move(others);
  return f;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool isClass(const HostFinding& host, ProbeClass probeClass) { return probeClassOf(host.Outcome) == probeClass; }

bool silentButPresent(const HostFinding& host) {
  return isClass(host, ProbeClass::NoAnswer) && host.Present != Presence::Unknown;
}

std::vector<std::string> ipsOf(const Hosts& hosts) {
  std::vector<std::string> ips;
  for (const auto* host : hosts) ips.push_back(host->IP);
  return ips;
}

// The hosts the search's own steps can blame (every host but the gateways and this PC itself), each
// address once, in the order given: the remembered address, its name's answers, then the sweep.
struct Evidence {
  const DiagnosisInput& Input;
  Hosts All;

  bool excluded(const std::string& ip) const { return contains(Input.Gateways, ip) || contains(Input.OwnAddresses, ip); }

  void add(const HostFinding& host) {
    if (excluded(host.IP)) return;
    for (const auto* seen : All) {
      if (seen->IP == host.IP) return;
    }
    All.push_back(&host);
  }

  Hosts where(const std::function<bool(const HostFinding&)>& keep) const {
    Hosts found;
    for (const auto* host : All) {
      if (keep(*host)) found.push_back(host);
    }
    return found;
  }

  // Some access points answer address resolution for every address (proxy ARP): a silent host that
  // carries the gateway's hardware address is no evidence that a machine is there.
  bool proxied(const HostFinding& host) const {
    return !host.Hardware.empty() && contains(Input.GatewayHardware, host.Hardware);
  }
};

// The groups of hosts that need action, most telling first.
void groupFindings(const Evidence& evidence, std::vector<Finding>& out) {
  const auto silent = evidence.where([&](const HostFinding& h) { return silentButPresent(h) && !evidence.proxied(h); });
  const auto refused = evidence.where([](const HostFinding& h) { return isClass(h, ProbeClass::Refused); });
  const auto broken = evidence.where([](const HostFinding& h) { return isClass(h, ProbeClass::Error) && hostAnswered(h.Outcome); });
  const auto wrong = evidence.where([](const HostFinding& h) { return isClass(h, ProbeClass::WrongPage); });

  // A printer that refuses and a firewalled register look alike to nobody: each group means
  // something else, so both are named in one finding.
  if (!silent.empty()) {
    Finding f = refused.empty() ? finding(VerdictCode::PortFiltered, ipsOf(silent))
                                : finding(VerdictCode::ClosedAndFiltered, ipsOf(silent), ipsOf(refused));
    f.OldEvidence = std::any_of(silent.begin(), silent.end(), [](const HostFinding* h) { return h->Present == Presence::TableOnly; });
    out.push_back(f);
  }
  if (!broken.empty()) {
    Finding f = finding(VerdictCode::ServerError, ipsOf(broken));
    f.Quoted = broken.front()->Outcome;
    out.push_back(f);
  }
  if (!wrong.empty()) {
    Finding f = finding(VerdictCode::WrongServer, ipsOf(wrong));
    f.Quoted = wrong.front()->Outcome;
    out.push_back(f);
  }
  if (silent.empty() && !refused.empty()) out.push_back(finding(VerdictCode::PortClosed, ipsOf(refused)));
}

std::optional<Ipv4Bytes> bytesOf(const std::string& ip) {
  if (!canonicalIPv4(ip)) return std::nullopt;
  const auto address = parseIP(ip);
  return address ? ipv4Of(*address) : std::nullopt;
}

bool offNetwork(const DiagnosisInput& input) {
  const auto bytes = bytesOf(input.RememberedIP);
  if (input.Networks.empty() || !bytes) return false;
  return std::none_of(input.Networks.begin(), input.Networks.end(),
                      [&](const LocalNetwork& n) { return inNetwork(*bytes, n.Address, n.Mask); });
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

std::string pairText(const Pair& pair) { return pair.Name.empty() ? pair.IP : pair.IP + " (" + pair.Name + ")"; }

std::vector<std::string> registerList(const std::vector<Pair>& found, const std::string& except = {}) {
  std::vector<std::string> items;
  for (const auto& pair : found) {
    if (pair.IP != except) items.push_back(pairText(pair));
  }
  return items;
}

// A register was selected: how, what else answers, and where it was before.
void selectedFindings(const DiagnosisInput& input, std::vector<Finding>& out) {
  const ScanResult& result = input.Result;
  const std::string& selected = result.Selected.IP;
  const VerdictCode code = result.Outcome == ScanOutcome::RememberedAddress ? VerdictCode::ConnectedByRecord
                           : result.Outcome == ScanOutcome::RememberedName  ? VerdictCode::FoundByName
                                                                            : VerdictCode::FoundBySweep;
  Finding f = finding(code, {selected});
  // It moved: the address it had, for the advice to give it a fixed one.
  if (code != VerdictCode::ConnectedByRecord && !input.RememberedIP.empty() && input.RememberedIP != selected)
    f.Others = {input.RememberedIP};
  out.push_back(f);
  // The program picks the one with the remembered name; an old register still running is a trap.
  auto others = registerList(result.Found, selected);
  if (!others.empty()) out.push_back(finding(VerdictCode::SecondRegister, others, {pairText(result.Selected)}));
}

bool answeredOrPresent(const HostFinding& host) { return hostAnswered(host.Outcome) || host.Present != Presence::Unknown; }

// A typed address is judged alone, as the button checks it; the search only adds where the register is.
void typedFindings(const DiagnosisInput& input, std::vector<Finding>& out) {
  const auto& typed = input.Remembered;
  if (typed && typed->Outcome.Ok) {
    out.push_back(finding(VerdictCode::ConnectedByRecord, {typed->IP}));
    return;
  }
  Evidence evidence{input, {}};
  if (typed) evidence.add(*typed);
  groupFindings(evidence, out);
  if (out.empty()) {
    if (!(typed && answeredOrPresent(*typed)) && offNetwork(input))
      out.push_back(finding(VerdictCode::RememberedOffNetwork, {input.RememberedIP}, networkTexts(input.Networks)));
    else
      out.push_back(finding(VerdictCode::TypedNoAnswer, {input.RememberedIP}));
  }
  auto elsewhere = registerList(input.Result.Found, input.RememberedIP);
  if (!elsewhere.empty()) out.push_back(finding(VerdictCode::RegisterElsewhere, elsewhere, {input.RememberedIP}));
}

void searchFindings(const DiagnosisInput& input, std::vector<Finding>& out) {
  const ScanResult& result = input.Result;
  if (!result.Selected.IP.empty()) return selectedFindings(input, out);
  if (result.Found.size() > 1) return out.push_back(finding(VerdictCode::SeveralRegisters, registerList(result.Found)));
  if (result.Outcome == ScanOutcome::NoPrivateAddress) return out.push_back(finding(VerdictCode::NoPrivateAddress));

  std::vector<std::string> failedOffers;
  for (const auto& offer : input.Offers) {
    if (!offer.Outcome.Ok && !contains(failedOffers, offer.Offer.IP)) failedOffers.push_back(offer.Offer.IP);
  }
  if (!failedOffers.empty()) return out.push_back(finding(VerdictCode::OfferPageFails, failedOffers));

  // A sweep that did not finish may have missed the register itself: what it did see is no finding.
  const bool finished = !cutShort(input.Progress);
  Evidence evidence{input, {}};
  if (input.Remembered) evidence.add(*input.Remembered);
  for (const auto& host : input.NameAnswers) evidence.add(host);
  if (finished) {
    for (const auto& host : input.Sweep) evidence.add(host);
  }
  groupFindings(evidence, out);
  const bool groupsSeen = !out.empty();

  // A remembered address that answered TCP is reachable after all (a routed network).
  const auto& remembered = input.Remembered;
  const bool off = !(remembered && hostAnswered(remembered->Outcome)) && offNetwork(input);
  if (off) out.push_back(finding(VerdictCode::RememberedOffNetwork, {input.RememberedIP}, networkTexts(input.Networks)));
  // After a DHCP change or a new modem the old address often belongs to another device: when a machine
  // answers there and the finished sweep shows other candidates, the register may be one of those.
  if (remembered && finished && answeredOrPresent(*remembered) && !evidence.excluded(remembered->IP) &&
      !evidence.proxied(*remembered)) {
    const bool othersSeen = std::any_of(evidence.All.begin(), evidence.All.end(), [&](const HostFinding* h) {
      return h->IP != remembered->IP && answeredOrPresent(*h) && !evidence.proxied(*h);
    });
    if (othersSeen) out.push_back(finding(VerdictCode::RememberedOtherDevice, {remembered->IP}));
  }
  if (!finished) out.push_back(finding(VerdictCode::SearchCutShort));
  if (!groupsSeen && !off && finished) {
    std::vector<std::string> gateways;
    for (const auto& host : input.Sweep) {
      if (contains(input.Gateways, host.IP) && answeredOrPresent(host)) gateways.push_back(host.IP);
    }
    out.push_back(gateways.empty() ? finding(VerdictCode::NothingAlive)
                                   : finding(VerdictCode::OnlyGatewayAlive, {}, gateways));
  }
  // Said last: it explains why hosts the table shows are not counted, not what to do first.
  const auto proxied = evidence.where([&](const HostFinding& h) { return silentButPresent(h) && evidence.proxied(h); });
  if (!proxied.empty()) out.push_back(finding(VerdictCode::ProxyArp, ipsOf(proxied), input.Gateways));
}
}  // namespace

Verdict diagnose(const DiagnosisInput& input) {
  Verdict verdict;
  if (input.Typed) {
    typedFindings(input, verdict.Findings);
  } else {
    searchFindings(input, verdict.Findings);
  }
  // Two machines with one address break every connection to it, whatever else was found.
  if (!input.DuplicateAddresses.empty())
    verdict.Findings.push_back(finding(VerdictCode::DuplicateAddress, input.DuplicateAddresses));
  return verdict;
}
