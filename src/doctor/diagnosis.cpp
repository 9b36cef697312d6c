// The verdict rule: decided on the probes' failure codes and the search's outcome, never on their
// words. Every group of hosts that needs action is a finding of its own, so that one piece of evidence
// never hides another. docs/troubleshooting.md explains each code.
#include "doctor/diagnosis.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>

#include "discovery/address.h"
#include "discovery/probe_class.h"
#include "discovery/sweep_rule.h"
#include "doctor/diagnosis_text.h"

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

// 503 Service Unavailable: the server is there and says it cannot serve yet.
bool serverStarting(const ProbeOutcome& outcome) {
  return outcome.Failure == ProbeFailure::HttpStatus && outcome.Status == 503;
}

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
  const auto starting = evidence.where([](const HostFinding& h) { return serverStarting(h.Outcome); });
  const auto silent = evidence.where([&](const HostFinding& h) { return silentButPresent(h) && !evidence.proxied(h); });
  const auto refused = evidence.where([](const HostFinding& h) { return isClass(h, ProbeClass::Refused); });
  const auto broken = evidence.where([](const HostFinding& h) { return isClass(h, ProbeClass::Error) && hostAnswered(h.Outcome); });
  const auto wrong = evidence.where(
      [](const HostFinding& h) { return isClass(h, ProbeClass::WrongPage) && !serverStarting(h.Outcome); });

  // A waiter server that is still starting answers 503: it is the register, and it needs only time.
  if (!starting.empty()) out.push_back(finding(VerdictCode::ServerStarting, ipsOf(starting)));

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

int prefixLength(const Ipv4Bytes& mask) {
  int bits = 0;
  for (auto byte : mask) bits += __builtin_popcount(byte);
  return bits;
}

// The sweep covers an address's own /24 (networkIPsFrom): a wider network has parts it never probes.
constexpr int kSweptPrefix = 24;

std::string networkText(const LocalNetwork& n, int bits) {
  Ipv4Bytes base{};
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  for (std::size_t i = 0; i < base.size(); ++i)
    base[i] = static_cast<std::uint8_t>(n.Address[i] & (mask >> (24 - 8 * i)));
  return ipv4Text(base) + "/" + std::to_string(bits);
}

// Which of this PC's networks holds the address; -1 for none.
int networkIndexOf(const DiagnosisInput& input, const std::string& ip) {
  const auto bytes = bytesOf(ip);
  for (std::size_t i = 0; bytes && i < input.Networks.size(); ++i) {
    if (inNetwork(*bytes, input.Networks[i].Address, input.Networks[i].Mask)) return static_cast<int>(i);
  }
  return -1;
}

bool cutShort(const SearchProgress& progress) {
  return progress.Probed < progress.Targets || progress.Cancelled > 0;
}

std::vector<std::string> networkTexts(const std::vector<LocalNetwork>& networks) {
  std::vector<std::string> texts;
  for (const auto& n : networks) texts.push_back(networkText(n, prefixLength(n.Mask)));
  return texts;
}

// This PC's networks wider than the sweep, each with the part that was swept: "192.168.0.0/23",
// "192.168.1.0/24", ...
std::vector<std::string> unsweptNetworks(const std::vector<LocalNetwork>& networks) {
  std::vector<std::string> texts;
  for (const auto& n : networks) {
    const int bits = prefixLength(n.Mask);
    if (bits >= kSweptPrefix) continue;
    texts.push_back(networkText(n, bits));
    texts.push_back(networkText(n, kSweptPrefix));
  }
  return texts;
}

// Two registers are one machine with two adapters when one hardware address answers for both, or
// when they announce one name from two of this PC's networks (a register on two subnets). Two
// machines under one name in one network cannot be told from a clone: they stay two.
bool oneMachine(const DiagnosisInput& input, const Pair& a, const Pair& b) {
  const auto hardware = [&](const std::string& ip) {
    const auto it = input.HardwareOf.find(ip);
    return it == input.HardwareOf.end() ? std::string() : it->second;
  };
  if (!hardware(a.IP).empty() && hardware(a.IP) == hardware(b.IP)) return true;
  const int networkA = networkIndexOf(input, a.IP);
  const int networkB = networkIndexOf(input, b.IP);
  return !a.Name.empty() && a.Name == b.Name && networkA >= 0 && networkB >= 0 && networkA != networkB;
}

// Of one machine's addresses, the one to keep: the selected one, else the one on the network of
// this PC's default gateway (the restaurant's own), else the first.
std::string addressToKeep(const DiagnosisInput& input, const std::vector<Pair>& machine) {
  for (const auto& pair : machine) {
    if (pair.IP == input.Result.Selected.IP) return pair.IP;
  }
  for (const auto& pair : machine) {
    const int network = networkIndexOf(input, pair.IP);
    for (const auto& gateway : input.Gateways) {
      if (network >= 0 && networkIndexOf(input, gateway) == network) return pair.IP;
    }
  }
  return machine.front().IP;
}

Finding oneMachineFinding(const DiagnosisInput& input, const std::vector<Pair>& machine) {
  std::vector<std::string> addresses;
  for (const auto& pair : machine) addresses.push_back(pair.IP);
  return finding(VerdictCode::OneMachineTwoAddresses, addresses, {addressToKeep(input, machine)});
}

std::vector<std::string> registerList(const std::vector<Pair>& found, const std::string& except = {}) {
  std::vector<std::string> items;
  for (const auto& pair : found) {
    if (pair.IP != except) items.push_back(registerText(pair, Language::English));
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
  // The program picks the one with the remembered name; an old register still running is a trap,
  // unless it is the selected register's own second adapter.
  std::vector<Pair> machine{result.Selected};
  std::vector<Pair> others;
  for (const auto& pair : result.Found) {
    if (pair.IP == selected) continue;
    (oneMachine(input, result.Selected, pair) ? machine : others).push_back(pair);
  }
  if (!others.empty())
    out.push_back(finding(VerdictCode::SecondRegister, registerList(others),
                          {registerText(result.Selected, Language::English)}));
  // Any other sender of the remembered name is a twin the search may one day take for the register.
  std::vector<std::string> twins;
  const std::string& name = input.RememberedName;
  for (const auto& offer : input.Offers) {
    const Pair& o = offer.Offer;
    const bool known =
        o.IP == selected || contains(twins, o.IP) ||
        std::any_of(result.Found.begin(), result.Found.end(), [&](const Pair& p) { return p.IP == o.IP; }) ||
        std::any_of(machine.begin(), machine.end(), [&](const Pair& p) { return p.IP == o.IP; });
    if (name.empty() || o.Name != name || known) continue;
    if (oneMachine(input, result.Selected, o)) {
      machine.push_back(o);
    } else {
      twins.push_back(o.IP);
    }
  }
  if (!twins.empty()) out.push_back(finding(VerdictCode::NameTwin, twins, {selected}));
  if (machine.size() > 1) out.push_back(oneMachineFinding(input, machine));
  // Without its offers the program learns the register's name only from the record: after the next
  // address change it has nothing to find it by.
  const bool offered = std::any_of(input.Offers.begin(), input.Offers.end(),
                                   [&](const OfferFinding& o) { return o.Offer.IP == selected; });
  if (input.OffersHeard && !offered) out.push_back(finding(VerdictCode::OffersMissing, {selected}));
}

bool allOneMachine(const DiagnosisInput& input, const std::vector<Pair>& found) {
  return std::all_of(found.begin() + 1, found.end(),
                     [&](const Pair& p) { return oneMachine(input, found.front(), p); });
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
  if (result.Found.size() > 1) {
    if (allOneMachine(input, result.Found)) return out.push_back(oneMachineFinding(input, result.Found));
    return out.push_back(finding(VerdictCode::SeveralRegisters, registerList(result.Found)));
  }
  if (result.Outcome == ScanOutcome::NoPrivateAddress) return out.push_back(finding(VerdictCode::NoPrivateAddress));

  // A register that announces itself is found: when its page fails, that is the one finding.
  std::vector<std::string> startingOffers;
  std::vector<const OfferFinding*> failedOffers;
  for (const auto& offer : input.Offers) {
    if (offer.Outcome.Ok || contains(startingOffers, offer.Offer.IP) ||
        std::any_of(failedOffers.begin(), failedOffers.end(),
                    [&](const OfferFinding* o) { return o->Offer.IP == offer.Offer.IP; }))
      continue;
    if (serverStarting(offer.Outcome)) {
      startingOffers.push_back(offer.Offer.IP);
    } else {
      failedOffers.push_back(&offer);
    }
  }
  if (!startingOffers.empty()) out.push_back(finding(VerdictCode::ServerStarting, startingOffers));
  if (!failedOffers.empty()) {
    std::vector<std::string> ips;
    for (const auto* offer : failedOffers) ips.push_back(offer->Offer.IP);
    Finding f = finding(VerdictCode::OfferPageFails, ips);
    f.Quoted = failedOffers.front()->Outcome;
    out.push_back(f);
  }
  if (!out.empty()) return;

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
  // The register may sit in the part of a wider network that the sweep never probes.
  const auto unswept = unsweptNetworks(input.Networks);
  if (!unswept.empty()) out.push_back(finding(VerdictCode::NetworkPartUnswept, {}, unswept));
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
    // A lookup that ran out of time without an answer: the modem's name service is silent.
    if (input.LookupUnanswered)
      verdict.Findings.push_back(finding(VerdictCode::NameServiceSilent, {}, {input.RememberedName}));
  }
  // Two machines with one address break every connection to it, whatever else was found.
  if (!input.DuplicateAddresses.empty())
    verdict.Findings.push_back(finding(VerdictCode::DuplicateAddress, input.DuplicateAddresses));
  return verdict;
}
