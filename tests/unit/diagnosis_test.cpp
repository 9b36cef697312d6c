// The diagnosis: probe reasons to classes, and the verdict over sets of outcomes.
#include <gtest/gtest.h>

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
HostFinding host(const std::string& ip, const std::string& reason, bool neighbourAlive = false) {
  return HostFinding{ip, said(reason), neighbourAlive};
}
ScanResult notFound() { return scanResultOf(ScanOutcome::NoneFound); }
DiagnosisInput input(ScanResult result, std::optional<HostFinding> remembered = std::nullopt,
                     std::vector<HostFinding> names = {}, std::vector<HostFinding> sweep = {},
                     std::vector<OfferFinding> offers = {}) {
  return DiagnosisInput{std::move(result), std::move(remembered), std::move(names), std::move(sweep),
                        std::move(offers)};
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
  std::vector<std::string> TextNames;  // each must appear in the sentence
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
       input(notFound(), host("192.168.1.60", "connect timed out", true), {host("192.168.1.30", "connection refused")}),
       "port-filtered",
       {"192.168.1.60 is"}},
      {"refusing hosts in the sweep only",
       input(notFound(), std::nullopt, {}, {host("192.168.1.3", "connection refused"), host("192.168.1.4", "connection refused")}),
       "port-closed",
       {"192.168.1.3 and 192.168.1.4 are"}},
      {"remembered host silent but in the neighbour table",
       input(notFound(), host("192.168.1.60", "connect timed out", true), {}, {host("192.168.1.3", "connection refused")}),
       "port-filtered",
       {"192.168.1.60", "firewall", "TCP 8787"}},
      {"silent host in the neighbour table, found by the sweep",
       input(notFound(), std::nullopt, {}, {host("192.168.1.61", "connect timed out"), host("192.168.1.60", "connect timed out", true)}),
       "port-filtered",
       {"192.168.1.60 is"}},
      {"silent hosts unknown to the neighbour table", input(notFound(), host("192.168.1.20", "connect timed out"), {}, quietSweep),
       "nothing-alive",
       {"another network"}},
      {"cancelled probes prove nothing", input(notFound(), std::nullopt, {}, {host("192.168.1.5", "cancelled")}),
       "nothing-alive",
       {}},
  };
  for (const auto& c : cases) {
    const Verdict v = diagnose(c.Input);
    EXPECT_EQ(v.Code, c.Code) << c.Label << ": " << v.Text;
    for (const auto& name : c.TextNames) EXPECT_NE(v.Text.find(name), std::string::npos) << c.Label << ": " << v.Text;
  }
}

TEST(Diagnosis, LongAddressListsAreCut) {
  EXPECT_EQ(addressList({"a"}), "a");
  EXPECT_EQ(addressList({"a", "b", "c"}), "a, b and c");
  EXPECT_EQ(addressList({"1", "2", "3", "4", "5", "6", "7"}), "1, 2, 3, 4, 5 and 2 more");
}
}  // namespace
