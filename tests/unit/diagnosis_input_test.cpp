// The evidence assembly: from what a doctor run gathered to the one DiagnosisInput the verdict reads.
#include "doctor/diagnosis_input.h"

#include <gtest/gtest.h>

#include "discovery/probe_class.h"
#include "discovery/selection.h"
#include "doctor/diagnosis.h"
#include "doctor/diagnosis_text.h"
#include "interface_records.h"

namespace {
HostFinding probed(const std::string& ip, ProbeFailure failure) {
  HostFinding h;
  h.IP = ip;
  h.Outcome = ProbeOutcome{failure == ProbeFailure::None, failure};
  return h;
}

// This PC at .50 on the restaurant's /24, its router at .1.
GatheredFacts onLan() {
  GatheredFacts facts;
  facts.Interfaces = {withGateway(up({net("192.168.1.50/24")}), "192.168.1.1")};
  facts.Result = scanResultOf(ScanOutcome::NoneFound);
  facts.Targets = 253;
  facts.SearchMs = 11000;
  return facts;
}

TEST(DiagnosisInput, AssembledFromTheGatheredFacts) {
  GatheredFacts remembered = onLan();
  remembered.Searched = {"KASA", "192.168.1.20"};
  remembered.Remembered = probed("192.168.1.20", ProbeFailure::Refused);
  remembered.RememberedMs = 40;
  remembered.NameAnswers = {probed("192.168.1.30", ProbeFailure::ConnectTimedOut),
                            probed("192.168.1.30", ProbeFailure::Refused)};
  remembered.NameStartMs = 40;
  remembered.SweepStartMs = 1000;
  for (int i = 1; i <= 254; ++i) {
    if (i != 50)
      remembered.Sweep["192.168.1." + std::to_string(i)] = ProbeOutcome{false, ProbeFailure::ConnectTimedOut};
  }

  // An address was typed: its check stands where the remembered probe would, and the search after it
  // starts from no record.
  GatheredFacts typed = onLan();
  typed.TypedCheck = probed("192.168.1.21", ProbeFailure::ConnectTimedOut);
  typed.TypedMs = 3000;
  typed.Remembered = probed("192.168.1.99", ProbeFailure::Refused);  // never the typed one's stand-in

  // The search's deadline cut the sweep: fewer probes came back than there were targets.
  GatheredFacts cut = onLan();
  cut.SweepStartMs = 9000;
  cut.Sweep = {{"192.168.1.9", ProbeOutcome{false, ProbeFailure::Refused}},
               {"192.168.1.10", ProbeOutcome{false, ProbeFailure::Cancelled}}};

  // The record's address is in none of this PC's networks: a new modem gave another subnet.
  GatheredFacts offNetwork = onLan();
  offNetwork.Interfaces = {withGateway(up({net("192.168.0.50/23")}), "192.168.0.1")};
  offNetwork.Searched = {"", "10.0.5.20"};
  offNetwork.Remembered = probed("10.0.5.20", ProbeFailure::Unreachable);
  offNetwork.RememberedMs = 600;

  const struct {
    const char* Label;
    GatheredFacts Facts;
    bool Typed;
    std::string RememberedIP, ProbedIP, Name;
    std::string NameAnswers;  // each once, the furthest probe: "ip:failure ..."
    std::size_t Targets, Probed, Cancelled;
    long long RememberedMs, NameMs, SweepMs;
    std::string Codes;
  } cases[] = {
      {"remembered register refusing, a full sweep", remembered, false, "192.168.1.20", "192.168.1.20",
       "KASA", "192.168.1.30:connection refused", 253, 253, 0, 40, 960, 10000,
       "port-closed, remembered-other-device"},
      {"typed address silent", typed, true, "192.168.1.21", "192.168.1.21", "", "", 0, 0, 0, 3000, 0, 0,
       "typed-no-answer"},
      {"a sweep cut short", cut, false, "", "", "", "", 253, 2, 1, 0, 0, 2000, "search-cut-short"},
      {"a record off the network", offNetwork, false, "10.0.5.20", "10.0.5.20", "", "", 0, 0, 0, 600, 0, 0,
       "remembered-off-network, network-part-unswept"},
  };
  for (const auto& c : cases) {
    const DiagnosisInput in = diagnosisInputOf(c.Facts);
    EXPECT_EQ(in.Typed, c.Typed) << c.Label;
    EXPECT_EQ(in.RememberedIP, c.RememberedIP) << c.Label;
    EXPECT_EQ(in.Remembered ? in.Remembered->IP : "", c.ProbedIP) << c.Label;
    EXPECT_EQ(in.RememberedName, c.Name) << c.Label;
    std::string answers;
    for (const auto& a : in.NameAnswers)
      answers += (answers.empty() ? "" : " ") + a.IP + ":" + probeReason(a.Outcome);
    EXPECT_EQ(answers, c.NameAnswers) << c.Label;
    EXPECT_EQ(in.Progress.Targets, c.Targets) << c.Label;
    EXPECT_EQ(in.Progress.Probed, c.Probed) << c.Label;
    EXPECT_EQ(in.Progress.Cancelled, c.Cancelled) << c.Label;
    EXPECT_EQ(in.Progress.RememberedMs, c.RememberedMs) << c.Label;
    EXPECT_EQ(in.Progress.NameMs, c.NameMs) << c.Label;
    EXPECT_EQ(in.Progress.SweepMs, c.SweepMs) << c.Label;
    std::string codes;
    for (const auto& f : diagnose(in).Findings)
      codes += (codes.empty() ? "" : ", ") + std::string(verdictName(f.Code));
    EXPECT_EQ(codes, c.Codes) << c.Label;
  }
  // The sweep in the one address order, the register list's: by text, so .10 before .9.
  const DiagnosisInput cutInput = diagnosisInputOf(cut);
  ASSERT_EQ(cutInput.Sweep.size(), 2u);
  EXPECT_EQ(cutInput.Sweep[0].IP, "192.168.1.10");
  // This PC and its router, which are never the register.
  EXPECT_EQ(cutInput.OwnAddresses, std::vector<std::string>{"192.168.1.50"});
  EXPECT_EQ(cutInput.Gateways, std::vector<std::string>{"192.168.1.1"});
}
}  // namespace
