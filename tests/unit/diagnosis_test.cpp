// The diagnosis: probe reasons to classes, and the verdict over sets of outcomes.
#include <gtest/gtest.h>

#include <set>

#include "discovery/diagnosis.h"
#include "discovery/probe_class.h"
#include "discovery/selection.h"

namespace {
// The outcome whose words are `reason`, found among every failure code with the details it carries:
// the cases below read as the probe's words while the code under test decides on the codes.
ProbeOutcome said(const std::string& reason) {
  if (reason == "ok") return ProbeOutcome{true};
  std::vector<ProbeOutcome> candidates;
  for (int code = 1; code <= static_cast<int>(ProbeFailure::ManifestMarkerMissing); ++code) {
    candidates.push_back(ProbeOutcome{false, static_cast<ProbeFailure>(code)});
  }
  for (int status : {301, 404, 500}) candidates.push_back(ProbeOutcome{false, ProbeFailure::HttpStatus, status});
  for (int error = 0; error <= static_cast<int>(HttpError::Truncated); ++error) {
    candidates.push_back(ProbeOutcome{false, ProbeFailure::BadResponse, 0, static_cast<HttpError>(error)});
  }
  for (int status = 0; status <= static_cast<int>(NetStatus::Error); ++status) {
    candidates.push_back(
        ProbeOutcome{false, ProbeFailure::ReceiveFailed, 0, HttpError::None, static_cast<NetStatus>(status)});
  }
  for (const auto& candidate : candidates) {
    if (probeReason(candidate) == reason) return candidate;
  }
  ADD_FAILURE() << "no probe outcome says \"" << reason << '"';
  return {};
}
HostFinding host(const std::string& ip, const std::string& reason, Presence present = Presence::Unknown) {
  return HostFinding{ip, said(reason), present};
}
constexpr Presence kThere = Presence::ResolvedNow;
ScanResult notFound() { return scanResultOf(ScanOutcome::NoneFound); }
DiagnosisInput input(ScanResult result, std::optional<HostFinding> remembered = std::nullopt,
                     std::vector<HostFinding> names = {}, std::vector<HostFinding> sweep = {},
                     std::vector<OfferFinding> offers = {}) {
  DiagnosisInput in;
  in.Result = std::move(result);
  in.Remembered = std::move(remembered);
  in.NameAnswers = std::move(names);
  in.Sweep = std::move(sweep);
  in.Offers = std::move(offers);
  in.RememberedIP = in.Remembered ? in.Remembered->IP : "";
  in.Networks = {LocalNetwork{{192, 168, 1, 50}, {255, 255, 255, 0}}};
  return in;
}
// A restaurant LAN as the doctor sees it: this PC at .50, its router at .1.
DiagnosisInput onLan(DiagnosisInput in) {
  in.Gateways = {"192.168.1.1"};
  in.OwnAddresses = {"192.168.1.50"};
  in.Progress.Targets = in.Sweep.size();
  in.Progress.Probed = in.Sweep.size();
  return in;
}
DiagnosisInput cutShort(DiagnosisInput in, std::size_t targets, std::size_t cancelled) {
  in.Progress.Targets = targets;
  in.Progress.Cancelled = cancelled;
  return in;
}
DiagnosisInput remembering(DiagnosisInput in, const std::string& ip) {
  in.RememberedIP = ip;
  return in;
}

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
    EXPECT_STREQ(probeClassName(probeClassOf(said(c.Reason))), c.Class) << c.Reason;
    EXPECT_EQ(hostAnswered(said(c.Reason)), c.Answered) << c.Reason;
  }
}

struct VerdictCase {
  const char* Label;
  DiagnosisInput Input;
  const char* Code;
  std::vector<std::string> TextNames;  // each must appear in the English sentence
  std::vector<std::string> NotNamed = {};  // none may be among the hosts the verdict blames
};

TEST(Diagnosis, VerdictFollowsTheOutcomes) {
  const Pair kasa{"KASA", "192.168.1.20"};
  const std::vector<HostFinding> quietSweep = {host("192.168.1.7", "connect timed out"),
                                               host("192.168.1.9", "host unreachable")};
  const VerdictCase cases[] = {
      {"remembered address answers", input(scanResultOf(ScanOutcome::RememberedAddress, kasa, {kasa})), "connected-by-record",
       {"192.168.1.20"}},
      {"found under its name", input(scanResultOf(ScanOutcome::RememberedName, kasa, {kasa})), "found-by-name",
       {"192.168.1.20", "KASA", "fixed address"}},
      {"found by the sweep, paired name", input(scanResultOf(ScanOutcome::PairedFound, kasa, {kasa})), "found-by-sweep",
       {"192.168.1.20"}},
      {"found by the sweep, the only one", input(scanResultOf(ScanOutcome::SingleFound, kasa, {kasa})), "found-by-sweep",
       {"192.168.1.20"}},
      {"two registers",
       input(scanResultOf(ScanOutcome::SeveralFound, {}, {{"", "192.168.1.3"}, kasa})),
       "several-registers",
       {"192.168.1.3", "192.168.1.20 (KASA)", "IP İLE BAĞLAN"}},
      {"no private address", input(scanResultOf(ScanOutcome::NoPrivateAddress)), "no-private-address",
       {"cable", "DHCP"}},
      {"offer whose page fails beats the refusing sweep",
       input(notFound(), host("192.168.1.20", "connection refused"), {}, {host("192.168.1.20", "connection refused")},
        {{kasa, said("connection refused")}, {kasa, said("connection refused")}}),
       "offer-page-fails",
       {"192.168.1.20 (KASA, connection refused)", "restart the waiter server"}},
      {"an offer that passed is no fault", input(notFound(), {}, {}, quietSweep, {{kasa, said("ok")}}), "nothing-alive",
       {"same staff network"}},
      {"another web server in the sweep",
       input(notFound(), std::nullopt, {}, {host("192.168.1.3", "connection refused"), host("192.168.1.40", "status 404")}),
       "wrong-server",
       {"192.168.1.40", "status 404", "another program"}},
      {"accepts but never answers",
       input(notFound(), host("192.168.1.20", "no response headers in time")),
       "server-error",
       {"192.168.1.20", "no response headers in time", "restart the waiter server"}},
      {"remembered address refuses, another host serves another page",
       input(notFound(), host("192.168.1.20", "connection refused"), {}, {host("192.168.1.40", "markers missing")}),
       "port-closed",
       {"192.168.1.20", "start the waiter server"}},
      {"a name answer refuses", input(notFound(), host("192.168.1.99", "connect timed out"), {host("192.168.1.30", "connection refused")}),
       "port-closed",
       {"192.168.1.30"}},
      {"remembered host filtered beats a refusing name answer",
       input(notFound(), host("192.168.1.60", "connect timed out", kThere), {host("192.168.1.30", "connection refused")}),
       "port-filtered",
       {"192.168.1.60 is"}},
      {"refusing hosts in the sweep only",
       input(notFound(), std::nullopt, {}, {host("192.168.1.3", "connection refused"), host("192.168.1.4", "connection refused")}),
       "port-closed",
       {"192.168.1.3 and 192.168.1.4 are"}},
      {"remembered host silent but in the neighbour table",
       input(notFound(), host("192.168.1.60", "connect timed out", kThere), {}, {host("192.168.1.3", "connection refused")}),
       "port-filtered",
       {"192.168.1.60", "firewall", "TCP 8787"}},
      {"silent host present on this run's evidence, found by the sweep",
       input(notFound(), std::nullopt, {}, {host("192.168.1.61", "connect timed out"), host("192.168.1.60", "connect timed out", kThere)}),
       "port-filtered",
       {"192.168.1.60 is"}},
      {"silent hosts unknown to the neighbour table", input(notFound(), host("192.168.1.20", "connect timed out"), {}, quietSweep),
       "nothing-alive",
       {"another network"}},
      {"the router refuses, the firewalled register is silent but there",
       onLan(input(notFound(), std::nullopt, {},
                   {host("192.168.1.1", "connection refused", kThere), host("192.168.1.60", "connect timed out", kThere)})),
       "port-filtered",
       {"192.168.1.60 is", "http://127.0.0.1:8787/pc", "TCP 8787", "UDP 48240", "\"Özel\"", "\"Ortak\""},
       {"192.168.1.1"}},
      {"client isolation: only the router answers",
       onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.1", "connection refused"), host("192.168.1.7", "connect timed out")})),
       "only-gateway-alive",
       {"192.168.1.1", "guest", "IP İLE BAĞLAN"}},
      {"a router that drops 8787 counts on its neighbour entry alone",
       onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.1", "connect timed out", Presence::TableOnly)})),
       "only-gateway-alive",
       {"192.168.1.1"}},
      {"this PC's own address is never the register",
       onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.50", "connection refused")})),
       "nothing-alive",
       {},
       {"192.168.1.50"}},
      {"a refusing printer and a silent register: both groups",
       onLan(input(notFound(), std::nullopt, {},
                   {host("192.168.1.1", "connection refused"), host("192.168.1.30", "connection refused"),
                    host("192.168.1.60", "connect timed out", kThere)})),
       "closed-and-filtered",
       {"192.168.1.30 refuse", "192.168.1.60 is", "http://127.0.0.1:8787/pc"},
       {"192.168.1.1"}},
      {"a register switched off a moment ago: no evidence from this run",
       onLan(input(notFound(), host("192.168.1.60", "connect timed out"), {}, {host("192.168.1.1", "connection refused")})),
       "only-gateway-alive",
       {}},
      {"the sweep did not finish: fewer probed than targets",
       cutShort(onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.1", "connection refused")})), 507, 0),
       "search-cut-short",
       {"1/507", "cut short"}},
      {"the sweep did not finish: probes cancelled, a refusing host seen",
       cutShort(onLan(input(notFound(), std::nullopt, {}, {host("192.168.1.5", "cancelled"), host("192.168.1.30", "connection refused")})), 2, 1),
       "search-cut-short",
       {"1 probes cancelled"}},
      {"a cut-short sweep still names what the remembered address said",
       cutShort(onLan(input(notFound(), host("192.168.1.30", "connection refused"), {}, {host("192.168.1.5", "cancelled")})), 253, 1),
       "port-closed",
       {"192.168.1.30"}},
      {"remembered address in another subnet",
       remembering(onLan(input(notFound(), host("10.0.5.20", "host unreachable"), {}, {host("192.168.1.1", "connection refused")})), "10.0.5.20"),
       "remembered-off-network",
       {"10.0.5.20", "192.168.1.0/24"}},
      {"remembered address elsewhere that answers is judged on its answer",
       remembering(onLan(input(notFound(), host("10.0.5.20", "connection refused"))), "10.0.5.20"),
       "port-closed",
       {"10.0.5.20"}},
      {"a remembered address in this PC's own network is not off-network",
       remembering(onLan(input(notFound(), host("192.168.1.20", "connect timed out"), {}, {host("192.168.1.1", "connection refused")})), "192.168.1.20"),
       "only-gateway-alive",
       {}},
      {"cancelled probes of a finished sweep prove nothing", input(notFound(), std::nullopt, {}, {host("192.168.1.5", "cancelled")}),
       "nothing-alive",
       {}},
  };
  for (const auto& c : cases) {
    const Verdict v = diagnose(c.Input);
    const std::string text = verdictText(v, c.Input, Language::English);
    EXPECT_EQ(v.Code, c.Code) << c.Label << ": " << text;
    for (const auto& name : c.TextNames) EXPECT_NE(text.find(name), std::string::npos) << c.Label << ": " << text;
    for (const auto& ip : c.NotNamed) {
      EXPECT_EQ(std::find(v.Hosts.begin(), v.Hosts.end(), ip), v.Hosts.end()) << c.Label << ": blames " << ip;
    }
  }
}

// Every code has a Turkish sentence of its own that names the same addresses; the English one never
// leaks into the technician's report.
TEST(Diagnosis, TurkishSentenceNamesTheSameAddresses) {
  DiagnosisInput in = onLan(input(notFound(), std::nullopt, {},
                                  {host("192.168.1.30", "connection refused"), host("192.168.1.60", "connect timed out", kThere)}));
  const Verdict v = diagnose(in);
  ASSERT_EQ(v.Code, "closed-and-filtered");
  const std::string turkish = verdictText(v, in, Language::Turkish);
  for (const char* part : {"192.168.1.30", "192.168.1.60", "http://127.0.0.1:8787/pc", "\"Özel\"", "güvenlik duvarı"})
    EXPECT_NE(turkish.find(part), std::string::npos) << part << " in " << turkish;
  EXPECT_NE(turkish, verdictText(v, in, Language::English));

  std::set<std::string> turkishSentences;

  for (const char* code : {"connected-by-record", "found-by-name", "found-by-sweep", "several-registers",
                           "no-private-address", "offer-page-fails", "remembered-off-network", "wrong-server",
                           "server-error", "port-closed", "port-filtered", "closed-and-filtered", "search-cut-short",
                           "only-gateway-alive", "nothing-alive"}) {
    const Verdict each{code, {"192.168.1.60"}, {"192.168.1.1"}, "status 404", false};
    const std::string tr = verdictText(each, in, Language::Turkish);
    EXPECT_NE(tr, verdictText(each, in, Language::English)) << code;
    EXPECT_TRUE(turkishSentences.insert(tr).second) << code << " says what another code says: " << tr;
  }
}

TEST(Diagnosis, EvidenceThatMayBeOldIsSaid) {
  DiagnosisInput in = onLan(input(notFound(), host("192.168.1.60", "connect timed out", Presence::TableOnly)));
  const Verdict v = diagnose(in);
  ASSERT_EQ(v.Code, "port-filtered");
  EXPECT_TRUE(v.OldEvidence);
  EXPECT_NE(verdictText(v, in, Language::English).find("up to a minute old"), std::string::npos);
  in.Remembered->Present = kThere;
  EXPECT_FALSE(diagnose(in).OldEvidence);
}

TEST(Diagnosis, CutShortSaysEachStepAndWhatToRemove) {
  DiagnosisInput in = cutShort(onLan(input(notFound())), 507, 40);
  in.Progress.Probed = 300;
  in.Progress.RememberedMs = 600;
  in.Progress.NameMs = 5200;
  in.Progress.SweepMs = 7150;
  in.Progress.Adapters = 2;
  const std::string text = verdictText(diagnose(in), in, Language::English);
  for (const char* part : {"300/507", "40 probes", "0.6 s", "5.2 s", "7.2 s", "name server", "2 adapters"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  in.Progress.NameMs = 100;
  in.Progress.Adapters = 1;
  const std::string quick = verdictText(diagnose(in), in, Language::English);
  EXPECT_EQ(quick.find("name server"), std::string::npos) << quick;
  EXPECT_EQ(quick.find("adapters"), std::string::npos) << quick;
}

TEST(Diagnosis, LongAddressListsAreCut) {
  EXPECT_EQ(addressList({"a"}), "a");
  EXPECT_EQ(addressList({"a", "b", "c"}), "a, b and c");
  EXPECT_EQ(addressList({"1", "2", "3", "4", "5", "6", "7"}), "1, 2, 3, 4, 5 and 2 more");
  EXPECT_EQ(addressList({"1", "2", "3", "4", "5", "6", "7"}, Language::Turkish), "1, 2, 3, 4, 5 ve 2 tane daha");
}
}  // namespace
