// The diagnosis: probe failures to classes, and the findings over sets of outcomes, a row per field case.
#include "doctor/diagnosis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "discovery/probe_class.h"
#include "discovery/selection.h"
#include "doctor/diagnosis_text.h"
#include "english_words.h"
#include "oracle.h"

namespace {
// The outcome whose words are `reason`, found among every failure code with the details it carries:
// the cases below read as the probe's words while the code under test decides on the codes.
ProbeOutcome said(const std::string& reason) {
  // The loops below build failures alone, so success has to be returned before them.
  if (reason == "ok") return ProbeOutcome{true};
  std::vector<ProbeOutcome> candidates;
  // Starts at 1 because 0 is the success value. The loop relies on the codes being contiguous with
  // ManifestMarkerMissing as the last; a code placed after it would not be searched.
  for (int code = 1; code <= static_cast<int>(ProbeFailure::ManifestMarkerMissing); ++code) {
    candidates.push_back(ProbeOutcome{false, static_cast<ProbeFailure>(code)});
  }
  // "status 404" carries a number, so each status a row uses must be listed here. A row saying
  // "status 403" would end in the failure below until 403 is added.
  for (int status : {301, 404, 500, 503})
    candidates.push_back(ProbeOutcome{false, ProbeFailure::HttpStatus, status});
  // A bad response words its cause from the HttpError, as in "bad response: bad status line", so
  // one candidate is made for each cause up to Truncated.
  for (int error = 0; error <= static_cast<int>(HttpError::Truncated); ++error) {
    candidates.push_back(ProbeOutcome{false, ProbeFailure::BadResponse, 0, static_cast<HttpError>(error)});
  }
  // The same for a failed receive, whose words end in the network status, as in "receive failed:
  // reset".
  for (int status = 0; status <= static_cast<int>(NetStatus::Error); ++status) {
    candidates.push_back(
        ProbeOutcome{false, ProbeFailure::ReceiveFailed, 0, HttpError::None, static_cast<NetStatus>(status)});
  }
  // The first match wins, and the candidates without details come first. The lookup goes through
  // probeReason, so rewording a reason there means rewording the rows here too.
  for (const auto& candidate : candidates) {
    if (probeReason(candidate) == reason) return candidate;
  }
  // ADD_FAILURE marks the test failed but does not stop it. The row goes on with a default
  // outcome, so a mistyped reason can bring further mismatches after this message; read this one
  // first.
  ADD_FAILURE() << "no probe outcome says \"" << reason << '"';
  return {};
}
// Presence defaults to Unknown, which is no evidence that a silent host exists. A row that wants a
// host to be silent but there has to pass kThere or TableOnly itself.
HostFinding host(const std::string& ip, const std::string& reason, Presence present = Presence::Unknown,
                 const std::string& hardware = {}) {
  HostFinding h;
  h.IP = ip;
  h.Outcome = said(reason);
  h.Present = present;
  h.Hardware = hardware;
  return h;
}
// Presence proven during this run, against TableOnly, which may be left from before it and makes a
// finding carry OldEvidence.
constexpr Presence kThere = Presence::ResolvedNow;
ScanResult notFound() { return scanResultOf(ScanOutcome::NoneFound); }
// The base of the rows: what the search returned plus the probes behind it. Gateways, own
// addresses and progress keep their defaults, so a row that depends on the router or on a finished
// sweep wraps this in onLan.
DiagnosisInput input(ScanResult result, std::optional<HostFinding> remembered = std::nullopt,
                     std::vector<HostFinding> names = {}, std::vector<HostFinding> sweep = {},
                     std::vector<OfferFinding> offers = {}) {
  DiagnosisInput in;
  in.Result = std::move(result);
  in.Remembered = std::move(remembered);
  in.NameAnswers = std::move(names);
  in.Sweep = std::move(sweep);
  in.Offers = std::move(offers);
  // Reads in.Remembered and not the parameter, which was moved from above and may have lost its
  // text. Without a remembered host the address is empty.
  in.RememberedIP = in.Remembered ? in.Remembered->IP : "";
  in.Networks = {LocalNetwork{{192, 168, 1, 50}, {255, 255, 255, 0}}};
  return in;
}
// A restaurant LAN as the doctor sees it: this PC at .50, its router at .1.
DiagnosisInput onLan(DiagnosisInput in) {
  // Both addresses lie in the network that input() sets. The rows expect neither of them to be
  // blamed as the register, even when it refuses the connection.
  in.Gateways = {"192.168.1.1"};
  in.OwnAddresses = {"192.168.1.50"};
  // Targets equal to Probed makes the sweep count as finished: two sweep hosts give 2/2. The sweep
  // must be filled before this runs, and cutShort must wrap onLan rather than the reverse, since
  // these lines would overwrite its target count.
  in.Progress.Targets = in.Sweep.size();
  in.Progress.Probed = in.Sweep.size();
  return in;
}
// Probed stays as onLan left it, so a sweep is cut short in one of two ways. One swept host
// against 507 targets gives 1/507 with nothing cancelled; two swept hosts against 2 targets are
// complete by count, but one cancelled probe still makes the sweep unfinished.
DiagnosisInput cutShort(DiagnosisInput in, std::size_t targets, std::size_t cancelled) {
  in.Progress.Targets = targets;
  in.Progress.Cancelled = cancelled;
  return in;
}
DiagnosisInput remembering(DiagnosisInput in, const std::string& ip) {
  in.RememberedIP = ip;
  return in;
}
// The label of the program's button that checks a typed address, which the advice names.
std::string manualButton() { return oracleText("texts", "buttonManual"); }

// Checks two separate judgements on each outcome: its class, and whether the host showed itself at
// all. One does not follow from the other. In the class "error", "body too slow" counts as
// answered while "connect failed" does not, and a refused connection is an answer although no page
// came.
TEST(ProbeClass, EveryReasonFallsIntoItsClass) {
  const struct {
    const char* Reason;
    const char* Class;
    bool Answered;
  } cases[] = {
      {"ok", "register", true},
      {"status 404", "wrong-page", true},
      {"bad response: bad status line", "wrong-page", true},
      {"markers missing", "wrong-page", true},
      {"title marker missing", "wrong-page", true},
      {"manifest marker missing", "wrong-page", true},
      {"connection refused", "refused", true},
      {"connect timed out", "no-answer", false},
      {"host unreachable", "no-answer", false},
      {"no response headers in time", "error", true},
      {"connection closed before headers", "error", true},
      {"receive failed: reset", "error", true},
      {"body too slow", "error", true},
      {"body cut short", "error", true},
      {"request not sent", "error", true},
      {"connect failed", "error", false},
      {"cancelled", "error", false},
      {"not a private address", "error", false},
  };
  for (const auto& c : cases) {
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // pointers.
    EXPECT_STREQ(probeClassName(probeClassOf(said(c.Reason))), c.Class) << c.Reason;
    EXPECT_EQ(hostAnswered(said(c.Reason)), c.Answered) << c.Reason;
  }
}


// A row: the evidence in; every finding's code in order, the headline's hosts where they matter, and
// words the English sentences must hold.
struct VerdictCase {
  const char* Label;
  // Serves twice: diagnose judges it, and verdictText reads it again for facts that the findings
  // do not carry, such as the sweep's progress.
  DiagnosisInput Input;
  // Compared as one joined string, so a missing code, an extra one or two in swapped order all
  // fail the row.
  std::vector<std::string> Codes;
  std::vector<std::string> TextNames;      // each must appear in the English sentences
  // Looked for in the Hosts of the findings, not in their Others and not in the text. A router may
  // thus be mentioned in a sentence and still be listed here.
  std::vector<std::string> NotNamed = {};  // none may be among the hosts any finding blames
  // Left empty, it means the hosts are not checked, so a row cannot use it to demand a headline
  // without hosts.
  std::vector<std::string> Hosts = {};     // when given: the headline's hosts, exactly
};

// Turns a list into one line so that a mismatch prints both lists whole. An empty list gives "",
// and {"a", "b"} gives "a, b".
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// Keeps the order diagnose gave the findings, since that order decides which of them is the
// headline.
std::string codesOf(const Verdict& v) {
  std::vector<std::string> codes;
  for (const auto& f : v.Findings) codes.push_back(verdictName(f.Code));
  return joined(codes);
}

// Runs each row through the whole path: diagnose, then the English text, then the checks on codes,
// words and hosts. It uses EXPECT throughout, so one failing row does not hide the rows after it;
// the label in each message tells which row broke.
void expectVerdicts(const std::vector<VerdictCase>& cases) {
  for (const auto& c : cases) {
    const Verdict v = diagnose(c.Input);
    // Built before the code check so that a wrong code is reported together with the sentence the
    // user would have read.
    const std::string text = verdictText(v, c.Input, Language::English);
    EXPECT_EQ(codesOf(v), joined(c.Codes)) << c.Label << ": " << text;
    for (const auto& name : c.TextNames) {
      EXPECT_NE(text.find(name), std::string::npos) << c.Label << ": \"" << name << "\" in " << text;
    }
    for (const auto& ip : c.NotNamed) {
      // Goes through all findings and not just the headline, because a host blamed in a later
      // finding misleads as much.
      for (const auto& f : v.Findings) {
        EXPECT_EQ(std::find(f.Hosts.begin(), f.Hosts.end(), ip), f.Hosts.end()) << c.Label << ": blames " << ip;
      }
    }
    if (!c.Hosts.empty()) {
      EXPECT_EQ(joined(v.headline().Hosts), joined(c.Hosts)) << c.Label;
    }
  }
}

// Changes what Remembered stands for: with Typed set it holds the check of the typed address. Rows
// therefore pass the typed address as the remembered argument of input().
DiagnosisInput typed(DiagnosisInput in) {
  in.Typed = true;
  return in;
}
// A silent host whose Hardware equals this value is expected to count as answered for by the
// gateway, under "proxy-arp", and not as a firewalled machine. Hosts with another hardware address
// keep their weight.
DiagnosisInput withGatewayHardware(DiagnosisInput in, const std::string& hardware) {
  in.GatewayHardware = {hardware};
  return in;
}
// The address is meant to be one of this PC's own, such as the .50 that onLan sets; the finding
// says that another device holds it too.
DiagnosisInput withDuplicate(DiagnosisInput in, const std::string& ip) {
  in.DuplicateAddresses = {ip};
  return in;
}
// Replaces the network from input() but leaves the gateway and own addresses as onLan set them.
DiagnosisInput onNetwork(DiagnosisInput in, const LocalNetwork& network) {
  in.Networks = {network};
  return in;
}
// The run listened for offers, and these came (their senders unprobed unless given).
DiagnosisInput heard(DiagnosisInput in, std::vector<OfferFinding> offers = {}) {
  // Tells "listened and nothing came" from "did not listen". A register found by the sweep gives
  // "offers-missing" in the first case and no such finding in the second.
  in.OffersHeard = true;
  // Overwrites offers already passed to input(), so a row that listens hands its offers over here.
  in.Offers = std::move(offers);
  return in;
}
// Sets the name alone, as input() fills in just the address. The twin rows compare announced names
// with it, and the silent name service row expects it quoted in the text.
DiagnosisInput namedInRecord(DiagnosisInput in, const std::string& name) {
  in.RememberedName = name;
  return in;
}
// Maps an address to the hardware address seen for it. Two registers that share one hardware
// address are expected to be one machine; with different ones, under the same name on the same
// network, they stay two.
DiagnosisInput withHardware(DiagnosisInput in, std::map<std::string, std::string> hardware) {
  in.HardwareOf = std::move(hardware);
  return in;
}
// This PC on the restaurant's /24 and, through a second adapter, on 10.0.0.0/24.
DiagnosisInput onTwoNetworks(DiagnosisInput in) {
  in.Networks = {LocalNetwork{{192, 168, 1, 50}, {255, 255, 255, 0}},
                 LocalNetwork{{10, 0, 0, 50}, {255, 255, 255, 0}}};
  return in;
}
// The default reason is looked up by said() like any other, so it must stay the exact words of a
// real failure. It suits rows where the offer itself is the evidence and its sender's page does
// not matter.
OfferFinding announced(const Pair& offer, const std::string& reason = "not probed") {
  return {offer, said(reason)};
}

// One main cause per row, from success through offers and refusals to silence. The rows fix which
// evidence outweighs which.
TEST(Diagnosis, VerdictFollowsTheOutcomes) {
  const Pair kasa{"KASA", "192.168.1.20"};
  // Two silent hosts of Presence::Unknown. Both reasons fall into the class "no-answer", and
  // neither proves that a machine is there, so a row with nothing better expects "nothing-alive".
  const std::vector<HostFinding> quietSweep = {host("192.168.1.7", "connect timed out"),
                                               host("192.168.1.9", "host unreachable")};
  expectVerdicts({
      {"remembered address answers",
       input(scanResultOf(ScanOutcome::RememberedAddress, kasa, {kasa})),
       {"connected-by-record"},
       {"192.168.1.20", "nothing to do"}},
      {"found under its name",
       input(scanResultOf(ScanOutcome::RememberedName, kasa, {kasa})),
       {"found-by-name"},
       {"192.168.1.20", "KASA", "fixed address"}},
      {"found by the sweep, paired name",
       input(scanResultOf(ScanOutcome::PairedFound, kasa, {kasa})),
       {"found-by-sweep"},
       {"192.168.1.20", "nothing to do"}},
      {"found by the sweep, the only one",
       input(scanResultOf(ScanOutcome::SingleFound, kasa, {kasa})),
       {"found-by-sweep"},
       {"192.168.1.20"}},
      {"two registers",
       input(scanResultOf(ScanOutcome::SeveralFound, {}, {{"", "192.168.1.3"}, kasa})),
       {"several-registers"},
       {"192.168.1.3", "192.168.1.20 (KASA)", manualButton()}},
      {"no private address",
       input(scanResultOf(ScanOutcome::NoPrivateAddress)),
       {"no-private-address"},
       {"cable", "DHCP"}},
      {"offer whose page fails beats the refusing sweep",
       input(notFound(), host("192.168.1.20", "connection refused"), {},
             {host("192.168.1.20", "connection refused")},
             {{kasa, said("connection refused")}, {kasa, said("connection refused")}}),
       {"offer-page-fails"},
       {"192.168.1.20 (KASA, connection refused)", "Start the waiter server"},
       {},
       {"192.168.1.20"}},
      {"an offer that passed is no fault",
       input(notFound(), {}, {}, quietSweep, {{kasa, said("ok")}}),
       {"nothing-alive"},
       {"same staff network"}},
      {"accepts but never answers",
       input(notFound(), host("192.168.1.20", "no response headers in time")),
       {"server-error"},
       {"192.168.1.20", "no response headers in time", "restart the waiter server", "another program"}},
      {"a name answer refuses",
       input(notFound(), host("192.168.1.99", "connect timed out"),
             {host("192.168.1.30", "connection refused")}),
       {"port-closed"},
       {"192.168.1.30"}},
      {"refusing hosts in the sweep only",
       input(notFound(), std::nullopt, {},
             {host("192.168.1.3", "connection refused"), host("192.168.1.4", "connection refused")}),
       {"port-closed"},
       {"192.168.1.3 and 192.168.1.4 are"}},
      {"silent host present on this run's evidence, found by the sweep",
       input(notFound(), std::nullopt, {},
             {host("192.168.1.61", "connect timed out"), host("192.168.1.60", "connect timed out", kThere)}),
       {"port-filtered"},
       {"192.168.1.60 is"}},
      {"silent hosts unknown to the neighbour table",
       input(notFound(), host("192.168.1.20", "connect timed out"), {}, quietSweep),
       {"nothing-alive"},
       {"another network"}},
      {"the router refuses, the firewalled register is silent but there",
       onLan(input(notFound(), std::nullopt, {},
                   {host("192.168.1.1", "connection refused", kThere),
                    host("192.168.1.60", "connect timed out", kThere)})),
       {"port-filtered"},
       {"192.168.1.60 is", "http://127.0.0.1:8787/pc", "TCP 8787", "UDP 48240", "\"Özel\"", "\"Ortak\""},
       {"192.168.1.1"}},
      {"client isolation: only the router answers",
       onLan(input(notFound(), std::nullopt, {},
                   {host("192.168.1.1", "connection refused"), host("192.168.1.7", "connect timed out")})),
       {"only-gateway-alive"},
       {"192.168.1.1", "guest", manualButton()}},
      {"a router that drops 8787 counts on its neighbour entry alone",
       onLan(input(notFound(), std::nullopt, {},
                   {host("192.168.1.1", "connect timed out", Presence::TableOnly)})),
       {"only-gateway-alive"},
       {"192.168.1.1"}},
      {"a router with no evidence of this run is not alive",
       onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.1", "connect timed out")})),
       {"nothing-alive"},
       {}},
      {"this PC's own address is never the register",
       onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.50", "connection refused")})),
       {"nothing-alive"},
       {},
       {"192.168.1.50"}},
      {"a refusing printer and a silent register: both groups",
       onLan(input(notFound(), std::nullopt, {},
                   {host("192.168.1.1", "connection refused"), host("192.168.1.30", "connection refused"),
                    host("192.168.1.60", "connect timed out", kThere)})),
       {"closed-and-filtered"},
       {"192.168.1.30 refuse", "192.168.1.60 is", "http://127.0.0.1:8787/pc"},
       {"192.168.1.1"},
       {"192.168.1.60"}},
      {"a register switched off a moment ago: no evidence from this run",
       onLan(input(notFound(), host("192.168.1.60", "connect timed out"), {},
                   {host("192.168.1.1", "connection refused")})),
       {"only-gateway-alive"},
       {}},
      {"the sweep did not finish: fewer probed than targets",
       cutShort(onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.1", "connection refused")})), 507,
                0),
       {"search-cut-short"},
       {"1/507", "cut short"}},
      {"the sweep did not finish: what it saw is no finding",
       cutShort(onLan(input(notFound(), std::nullopt, {},
                            {host("192.168.1.5", "cancelled"), host("192.168.1.30", "connection refused")})),
                2, 1),
       {"search-cut-short"},
       {"1 probes cancelled"}},
      {"a cut-short sweep still names what the remembered address said",
       cutShort(onLan(input(notFound(), host("192.168.1.30", "connection refused"), {},
                            {host("192.168.1.5", "cancelled")})),
                253, 1),
       {"port-closed", "search-cut-short"},
       {"192.168.1.30", "cut short"}},
      {"remembered address in another subnet, nothing else seen",
       remembering(onLan(input(notFound(), host("10.0.5.20", "host unreachable"), {},
                               {host("192.168.1.1", "connection refused")})),
                   "10.0.5.20"),
       {"remembered-off-network"},
       {"10.0.5.20", "192.168.1.0/24", "Put both on the same network"}},
      {"remembered address elsewhere that answers is judged on its answer",
       remembering(onLan(input(notFound(), host("10.0.5.20", "connection refused"))), "10.0.5.20"),
       {"port-closed"},
       {"10.0.5.20"}},
      {"a remembered address in this PC's own network is not off-network",
       remembering(onLan(input(notFound(), host("192.168.1.20", "connect timed out"), {},
                               {host("192.168.1.1", "connection refused")})),
                   "192.168.1.20"),
       {"only-gateway-alive"},
       {}},
      {"cancelled probes of a finished sweep prove nothing",
       input(notFound(), std::nullopt, {}, {host("192.168.1.5", "cancelled")}),
       {"nothing-alive"},
       {}},
  });
}

// The field cases where one piece of evidence used to hide another: every finding that needs action
// is listed, the one most telling first.
TEST(Diagnosis, EveryFindingThatNeedsActionIsListed) {
  const Pair kasa{"KASA", "192.168.1.20"};
  // The same name on a second address: the old machine still running beside its replacement.
  const Pair oldKasa{"KASA", "192.168.1.21"};
  const std::string gatewayHardware = "02:00:00:00:00:01";
  // The order of the codes is part of each expectation. In the first row .20 refuses and .33 is
  // silent but there, so both groups join in "closed-and-filtered", and the headline's hosts are
  // .33 alone, the likelier register. Since .20 is also the remembered address and another
  // candidate exists, "remembered-other-device" follows. A remembered address that refuses with no
  // other candidate gets no such finding.
  expectVerdicts({
      // After a DHCP change the old address is a printer; the register elsewhere drops 8787.
      {"remembered address now a refusing printer, the register firewalled elsewhere",
       onLan(input(notFound(), host("192.168.1.20", "connection refused"), {},
                   {host("192.168.1.1", "connection refused"), host("192.168.1.20", "connection refused"),
                    host("192.168.1.33", "connect timed out", kThere)})),
       {"closed-and-filtered", "remembered-other-device"},
       {"192.168.1.33 is on the network", "allow inbound TCP 8787", "192.168.1.20 refuse",
        "may now belong to another device"},
       {"192.168.1.1"}, {"192.168.1.33"}},
      {"a phone holds the old address and drops 8787, the register refuses at its new one",
       onLan(input(notFound(), host("192.168.1.20", "connect timed out", kThere), {},
                   {host("192.168.1.20", "connect timed out", kThere), host("192.168.1.33", "connection refused")})),
       {"closed-and-filtered", "remembered-other-device"},
       {"192.168.1.33 refuse", "start its waiter server", "may now belong to another device"}},
      {"a new modem: the old address is off every network, the register drops 8787 on the new one",
       onNetwork(remembering(onLan(input(notFound(), host("192.168.1.20", "host unreachable"), {},
                                         {host("192.168.0.33", "connect timed out", kThere)})),
                             "192.168.1.20"),
                 LocalNetwork{{192, 168, 0, 50}, {255, 255, 255, 0}}),
       {"port-filtered", "remembered-off-network"},
       {"192.168.0.33 is on the network", "allow inbound TCP 8787", "the record is old"}, {}, {"192.168.0.33"}},
      {"a NAS page on 8787 beside a firewalled register",
       onLan(input(notFound(), std::nullopt, {},
                   {host("192.168.1.40", "status 404"), host("192.168.1.60", "connect timed out", kThere)})),
       {"port-filtered", "wrong-server"}, {"192.168.1.60 is", "192.168.1.40 answers", "status 404"}, {}, {"192.168.1.60"}},
      {"a listener that never answers beside a firewalled register",
       onLan(input(notFound(), std::nullopt, {},
                   {host("192.168.1.40", "no response headers in time"), host("192.168.1.60", "connect timed out", kThere)})),
       {"port-filtered", "server-error"}, {"192.168.1.60 is", "192.168.1.40 accepts"}},
      {"another web server beside refusing hosts",
       input(notFound(), std::nullopt, {}, {host("192.168.1.3", "connection refused"), host("192.168.1.40", "status 404")}),
       {"wrong-server", "port-closed"}, {"192.168.1.40", "status 404", "another program", "192.168.1.3 is"}},
      {"remembered address refuses, another host serves another page",
       input(notFound(), host("192.168.1.20", "connection refused"), {}, {host("192.168.1.40", "markers missing")}),
       {"wrong-server", "port-closed", "remembered-other-device"}, {"192.168.1.20", "start the waiter server"}},
      // The old register still announces the same name beside the new one.
      {"the sweep finds the register and a second one with the same name; it moved",
       remembering(input(scanResultOf(ScanOutcome::PairedFound, kasa, {kasa, oldKasa})), "192.168.1.9"),
       {"found-by-sweep", "second-register"},
       {"192.168.1.20", "was 192.168.1.9", "fixed address", "192.168.1.21 (KASA)", "stop its waiter server"}},
      {"found by name beside a second register", input(scanResultOf(ScanOutcome::RememberedName, kasa, {kasa, oldKasa})),
       {"found-by-name", "second-register"}, {"192.168.1.21 (KASA)"}},
      // An access point that answers address resolution for every address.
      {"silent hosts that carry the gateway's hardware address are no evidence",
       withGatewayHardware(onLan(input(notFound(), std::nullopt, {},
                                       {host("192.168.1.1", "connection refused", kThere),
                                        host("192.168.1.7", "connect timed out", kThere, gatewayHardware),
                                        host("192.168.1.8", "connect timed out", kThere, gatewayHardware)})),
                           gatewayHardware),
       {"only-gateway-alive", "proxy-arp"}, {"192.168.1.7 and 192.168.1.8 answered", "proxy ARP"}},
      {"a silent host with its own hardware address still counts beside proxied ones",
       withGatewayHardware(onLan(input(notFound(), std::nullopt, {},
                                       {host("192.168.1.7", "connect timed out", kThere, gatewayHardware),
                                        host("192.168.1.60", "connect timed out", kThere, "02:00:00:00:00:60")})),
                           gatewayHardware),
       {"port-filtered", "proxy-arp"}, {"192.168.1.60 is"}, {}, {"192.168.1.60"}},
      {"this PC's address is held by another device too",
       withDuplicate(onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.1", "connection refused")})), "192.168.1.50"),
       {"only-gateway-alive", "duplicate-address"}, {"192.168.1.50 too", "address conflict"}},
  });
}

// Field cases of unstaged networks: each sentence true of what was seen, its advice in the order a
// technician acts.
TEST(Diagnosis, UnstagedNetworksAreToldAsTheyAre) {
  const Pair kasa{"KASA", "192.168.1.20"};
  // Same name and same /24 as kasa, so nothing but a shared hardware address can make the two one
  // machine.
  const Pair twin{"KASA", "192.168.1.21"};
  const Pair secondAdapter{"KASA", "10.0.0.20"};
  // The same register reached in two ways. By the sweep it gives "found-by-sweep", where a missing
  // offer matters; by the record it gives "connected-by-record", and further findings may still
  // follow.
  const ScanResult bySweep = scanResultOf(ScanOutcome::PairedFound, kasa, {kasa});
  const ScanResult byRecord = scanResultOf(ScanOutcome::RememberedAddress, kasa, {kasa});
  // The remembered host is silent with no sign of presence, so the headline is "nothing-alive" and
  // the silent name service comes after it as a finding of its own.
  DiagnosisInput silentDns = onLan(input(notFound(), host("192.168.1.20", "connect timed out")));
  silentDns.LookupUnanswered = true;
  expectVerdicts({
      {"a /23 network: the register in the unswept half, its UDP blocked",
       onNetwork(onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.1", "connection refused")})),
                 LocalNetwork{{192, 168, 1, 50}, {255, 255, 254, 0}}),
       {"network-part-unswept", "only-gateway-alive"},
       {"192.168.0.0/23 (swept: only 192.168.1.0/24)", "allow inbound UDP 48240",
        "fixed address in the swept part"}},
      {"a /24 network leaves nothing unswept",
       onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.1", "connection refused")})),
       {"only-gateway-alive"},
       {}},
      {"a register starting up answers 503 to the sweep",
       onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.20", "status 503")})),
       {"server-starting"},
       {"192.168.1.20 answers", "HTTP 503", "Wait a minute"},
       {},
       {"192.168.1.20"}},
      {"another status is another program's page",
       onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.20", "status 404")})),
       {"wrong-server"},
       {}},
      {"a register starting up answers 503 to its offer's probe",
       input(notFound(), std::nullopt, {}, {}, {{kasa, said("status 503")}}),
       {"server-starting"},
       {"still starting"}},
      {"an announced register that accepts and stalls is starting or hung, not silent",
       input(notFound(), std::nullopt, {}, {}, {{kasa, said("no response headers in time")}}),
       {"offer-page-fails"},
       {"accepts the connection but the page does not come", "Wait a minute"}},
      {"an announced register that refuses: start its waiter server",
       input(notFound(), std::nullopt, {}, {}, {{kasa, said("connection refused")}}),
       {"offer-page-fails"},
       {"refuses the connection", "Start the waiter server"}},
      {"an announced register silent on TCP: look on the register first, then the firewall",
       input(notFound(), std::nullopt, {}, {}, {{kasa, said("connect timed out")}}),
       {"offer-page-fails"},
       {"does not answer on TCP 8787. First open http://127.0.0.1:8787/pc"}},
      {"found by the sweep without an offer: the name is never learned",
       heard(input(bySweep)),
       {"found-by-sweep", "offers-missing"},
       {"sent no offer on UDP 48240", "allow inbound UDP 48240"}},
      {"found by the sweep and its offer came",
       heard(input(bySweep), {announced(kasa, "ok")}),
       {"found-by-sweep"},
       {}},
      {"no offers missed when nobody listened", input(bySweep), {"found-by-sweep"}, {}},
      {"a twin announces the register's name while the register answers",
       namedInRecord(heard(input(byRecord), {announced(kasa), announced(twin)}), "KASA"),
       {"connected-by-record", "name-twin"},
       {"connects to it; but see the findings below", "also announced by 192.168.1.21",
        "rename it or stop its waiter server"}},
      {"another name from another machine is no twin",
       namedInRecord(heard(input(byRecord), {announced(kasa), announced({"DEPO", "192.168.1.21"})}), "KASA"),
       {"connected-by-record"},
       {}},
      {"the register's second adapter announces its name: one machine, not a twin",
       onTwoNetworks(
           namedInRecord(heard(input(byRecord), {announced(kasa), announced(secondAdapter)}), "KASA")),
       {"connected-by-record", "one-machine-two-addresses"},
       {"192.168.1.20 and 10.0.0.20 are one machine", "The address to keep is 192.168.1.20"}},
      {"one register on two subnets found twice: one machine, keep the gateway's network",
       onTwoNetworks(onLan(input(scanResultOf(ScanOutcome::SeveralFound, {}, {secondAdapter, kasa})))),
       {"one-machine-two-addresses"},
       {"The address to keep is 192.168.1.20", "Type it once with \"" + manualButton() + "\""},
       {},
       {"10.0.0.20", "192.168.1.20"}},
      {"two addresses behind one hardware address: one machine",
       withHardware(onLan(input(scanResultOf(ScanOutcome::SeveralFound, {}, {kasa, twin}))),
                    {{"192.168.1.20", "02:00:00:00:00:20"}, {"192.168.1.21", "02:00:00:00:00:20"}}),
       {"one-machine-two-addresses"},
       {"one machine"}},
      {"two machines under one name on one network stay two",
       withHardware(onLan(input(scanResultOf(ScanOutcome::SeveralFound, {}, {kasa, twin}))),
                    {{"192.168.1.20", "02:00:00:00:00:20"}, {"192.168.1.21", "02:00:00:00:00:21"}}),
       {"several-registers"},
       {"stop the waiter server that should not run"}},
      {"the selected register's second adapter is not a second register",
       onTwoNetworks(onLan(input(scanResultOf(ScanOutcome::PairedFound, kasa, {kasa, secondAdapter})))),
       {"found-by-sweep", "one-machine-two-addresses"},
       {"The program connects to it"}},
      {"the modem's name service is silent",
       namedInRecord(silentDns, "KASA"),
       {"nothing-alive", "name-service-silent"},
       {"name service (DNS) does not answer", "\"KASA\"", "restart the router"}},
      // A cut-short sweep left the other hosts unseen: a name answer alone proves no address change.
      {"a cut-short sweep does not say the remembered address is another device",
       cutShort(
           onLan(input(notFound(), host("192.168.1.20", "connection refused"),
                       {host("192.168.1.30", "connection refused")}, {host("192.168.1.5", "cancelled")})),
           253, 1),
       {"port-closed", "search-cut-short"},
       {}},
      {"an unreachable host that answered address resolution is silent, not an error",
       onLan(input(notFound(), host("192.168.1.20", "host unreachable", kThere))),
       {"port-filtered"},
       {"192.168.1.20 is"}},
  });
}

// "IP İLE BAĞLAN" probes only the typed address: the verdict is about that address, and what the
// search finds comes after it.
TEST(Diagnosis, TypedAddressIsJudgedAsTheButtonChecksIt) {
  const Pair kasa{"KASA", "192.168.1.20"};
  // The register sits at .20 while the rows below type .21, as after a slip of one digit.
  const ScanResult foundElsewhere = scanResultOf(ScanOutcome::SingleFound, kasa, {kasa});
  // The typed address decides the headline. When .21 refuses and the sweep sees .60 silent but
  // there, the result is plain "port-closed" about .21; without Typed the same evidence would
  // bring .60 in as well. What the search finds elsewhere is added after it as
  // "register-elsewhere".
  expectVerdicts({
      {"typed address answers", typed(input(scanResultOf(ScanOutcome::ManualConfirmed, {"", "192.168.1.20"}),
                                            host("192.168.1.20", "ok"))),
       {"connected-by-record"}, {"The typed address 192.168.1.20", manualButton()}},
      {"nothing at the typed address, the register answers elsewhere",
       typed(onLan(input(foundElsewhere, host("192.168.1.21", "connect timed out"), {},
                         {host("192.168.1.20", "ok"), host("192.168.1.21", "connect timed out")}))),
       {"typed-no-answer", "register-elsewhere"}, {"typed address 192.168.1.21", "mistyped", "192.168.1.20 (KASA)"}, {},
       {"192.168.1.21"}},
      {"the typed address refuses; the search's other evidence is not the typed address's",
       typed(onLan(input(notFound(), host("192.168.1.21", "connection refused"), {},
                         {host("192.168.1.60", "connect timed out", kThere)}))),
       {"port-closed"}, {"192.168.1.21 is on the network"}, {"192.168.1.60"}},
      {"the typed address drops 8787 but answers address resolution",
       typed(onLan(input(notFound(), host("192.168.1.21", "connect timed out", kThere)))), {"port-filtered"},
       {"192.168.1.21 is", "firewall"}},
      {"a typed address outside this PC's networks",
       typed(onLan(input(notFound(), host("10.0.5.20", "host unreachable")))), {"remembered-off-network"},
       {"The typed address 10.0.5.20"}},
  });
}

// Every code has a Turkish sentence of its own, with no English word in it, naming the same addresses:
// as the headline and after another finding, about a remembered address and about a typed one.
TEST(Diagnosis, EveryCodeHasItsOwnTurkishSentence) {
  // One refusing and one silent host, so that a single headline has to name both groups and give
  // the advice for each. The loop below reuses this input and its headline.
  DiagnosisInput in = onLan(input(notFound(), std::nullopt, {},
                                  {host("192.168.1.30", "connection refused"), host("192.168.1.60", "connect timed out", kThere)}));
  const Verdict v = diagnose(in);
  // An ASSERT, because the checks below use this headline as the "other finding" placed before the
  // one under test.
  ASSERT_EQ(codesOf(v), "closed-and-filtered");
  const std::string turkish = verdictText(v, in, Language::Turkish);
  for (const char* part : {"192.168.1.30", "192.168.1.60", "http://127.0.0.1:8787/pc", "\"Özel\"", "güvenlik duvarı"})
    EXPECT_NE(turkish.find(part), std::string::npos) << part << " in " << turkish;

  std::set<std::string> names;
  // Four separate sets. A code may say the same thing for a typed and a remembered address, so
  // sentences must differ between codes within one combination and not across combinations.
  std::set<std::string> sentences[2][2];  // [typed][after another finding]
  // Reaches a new code by itself as long as kLastVerdictCode is kept on the last one.
  for (int i = 0; i <= static_cast<int>(kLastVerdictCode); ++i) {
    Finding f;
    f.Code = static_cast<VerdictCode>(i);
    // Hosts and Others get different addresses so that the check below can tell which of the two a
    // sentence names. The remaining fields are filled so that a sentence that quotes a reason or
    // mentions old evidence has something to work with.
    f.Hosts = {"192.168.1.60"};
    f.Others = {"192.168.1.1"};
    f.Quoted = said("status 404");
    f.OldEvidence = true;
    const std::string name = verdictName(f.Code);
    // insert() returns false in second when the name is already in the set, which means two codes
    // share one name.
    EXPECT_TRUE(names.insert(name).second) << name << " names two codes";
    // The search cut short, no private address and nothing alive are about no machine; only the
    // gateway answering names the gateway.
    const bool namesAMachine =
        f.Code != VerdictCode::SearchCutShort && f.Code != VerdictCode::NoPrivateAddress &&
        f.Code != VerdictCode::NothingAlive && f.Code != VerdictCode::NameServiceSilent &&
        f.Code != VerdictCode::NetworkPartUnswept;
    const std::string named = f.Code == VerdictCode::OnlyGatewayAlive ? "192.168.1.1" : "192.168.1.60";
    for (const bool typedAddress : {false, true}) {
      // A copy, so that setting Typed does not carry over into the next pass.
      DiagnosisInput about = in;
      about.Typed = typedAddress;
      for (const bool second : {false, true}) {
        const std::string label = name + (typedAddress ? ", typed" : "") + (second ? ", after another finding" : "");
        const Verdict alone{{f}};
        const Verdict afterAnother{{v.headline(), f}};
        // The finding under test is last in both verdicts, so back() picks its sentence whether it
        // stands alone or follows the headline.
        const std::string tr = verdictTexts(second ? afterAnother : alone, about, Language::Turkish).back();
        if (namesAMachine) {
          EXPECT_NE(tr.find(named), std::string::npos) << label << ": " << tr;
        }
        expectNoEnglish(tr, label);
        // A sentence already in the set belongs to an earlier code, and the reader could not tell
        // the two findings apart.
        EXPECT_TRUE(sentences[typedAddress][second].insert(tr).second) << label << " says what another code says: " << tr;
      }
    }
  }
}

TEST(Diagnosis, EvidenceThatMayBeOldIsSaid) {
  // A silent host known from the neighbour table alone. It is enough for "port-filtered", but the
  // entry may be older than this run, so the text has to say so.
  DiagnosisInput in = onLan(input(notFound(), host("192.168.1.60", "connect timed out", Presence::TableOnly)));
  const Verdict v = diagnose(in);
  ASSERT_EQ(codesOf(v), "port-filtered");
  EXPECT_TRUE(v.headline().OldEvidence);
  EXPECT_NE(verdictText(v, in, Language::English).find("up to a minute old"), std::string::npos);
  // Changes nothing but the presence, so the flag going away can come from no other cause. The
  // input was built with a remembered host, which makes the dereference valid.
  in.Remembered->Present = kThere;
  EXPECT_FALSE(diagnose(in).headline().OldEvidence);
}

// Every probe outcome in Turkish, as the doctor's lists print it.
TEST(ProbeClass, TurkishWordsForEveryOutcome) {
  for (int code = 0; code <= static_cast<int>(ProbeFailure::ManifestMarkerMissing); ++code) {
    // Code 0 is built as the success outcome. The 404 goes into each outcome, though it has a
    // meaning for a status failure alone.
    const ProbeOutcome outcome{code == 0, static_cast<ProbeFailure>(code), 404};
    const std::string words = probeClassText(probeClassOf(outcome), Language::Turkish) + ": " +
                              probeReasonText(outcome, Language::Turkish);
    // The English reason serves as the label, so a failure tells which outcome has the
    // untranslated word.
    expectNoEnglish(words, probeReason(outcome));
    // Catches a reason that was given no translation and comes out the same in both languages.
    EXPECT_NE(probeReasonText(outcome, Language::English), probeReasonText(outcome, Language::Turkish));
  }
  // One decimal is kept even for whole seconds, with a comma in Turkish and a point in English.
  // 7150 ms is 7.15 s and must round up to 7.2.
  EXPECT_EQ(secondsText(10000, Language::Turkish), "10,0 sn");
  EXPECT_EQ(secondsText(7150, Language::English), "7.2 s");
}

TEST(Diagnosis, CutShortSaysEachStepAndWhatToRemove) {
  // Starts from an empty sweep, for which onLan sets Probed to 0; the real count therefore has to
  // be set after this call. With 300 of 507 probed and 40 cancelled, the search is cut short on
  // both counts.
  DiagnosisInput in = cutShort(onLan(input(notFound())), 507, 40);
  in.Progress.Probed = 300;
  // Three different durations, so that each step's time can be recognised in the text: 600 ms as
  // 0.6 s, 5200 ms as 5.2 s and 7150 ms as 7.2 s.
  in.Progress.RememberedMs = 600;
  in.Progress.NameMs = 5200;
  in.Progress.SweepMs = 7150;
  in.Progress.Adapters = 2;
  const std::string text = verdictText(diagnose(in), in, Language::English);
  for (const char* part : {"300/507", "40 probes", "0.6 s", "5.2 s", "7.2 s", "name server", "2 adapters"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  // The same verdict in Turkish, where the durations take a comma and the advice on the name
  // server and the adapters has to appear as well.
  const std::string turkish = verdictText(diagnose(in), in, Language::Turkish);
  for (const char* part : {"300/507", "0,6 sn", "5,2 sn", "7,2 sn", "ad sunucusunu", "2 ağ bağdaştırıcısı"})
    EXPECT_NE(turkish.find(part), std::string::npos) << part << " in " << turkish;
  // A quick name step and a single adapter: neither can be blamed for the lost time, so both
  // pieces of advice must disappear while the search is still cut short. The limit for a slow name
  // step lies somewhere between 100 and 5200 ms; this test does not fix it.
  in.Progress.NameMs = 100;
  in.Progress.Adapters = 1;
  const std::string quick = verdictText(diagnose(in), in, Language::English);
  EXPECT_EQ(quick.find("name server"), std::string::npos) << quick;
  EXPECT_EQ(quick.find("adapters"), std::string::npos) << quick;
}

TEST(Diagnosis, LongAddressListsAreCut) {
  // A single address stands without any joining word, and the last of several is joined by "and"
  // with no comma before it.
  EXPECT_EQ(addressList({"a"}), "a");
  EXPECT_EQ(addressList({"a", "b", "c"}), "a, b and c");
  // Seven addresses show the first five in their given order, then the count of the rest: 7 - 5 =
  // 2.
  EXPECT_EQ(addressList({"1", "2", "3", "4", "5", "6", "7"}), "1, 2, 3, 4, 5 and 2 more");
  EXPECT_EQ(addressList({"1", "2", "3", "4", "5", "6", "7"}, Language::Turkish), "1, 2, 3, 4, 5 ve 2 tane daha");
}
}  // namespace
