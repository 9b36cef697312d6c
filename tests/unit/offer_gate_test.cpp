// Which announced offers get probed: the gate's decisions over sequences of offers and probe
// outcomes, and the limits an offer's sender is probed with.
#include "discovery/offer_gate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Turn = OfferGate::Turn;

// One step of a sequence: an offer arrives (and the gate's turn for it), a probe of a sender fails,
// the reader takes the next kept repeat, or asks whether a sender is still wanted.
struct Step {
  // Decides which of the fields below the test loop reads; the others keep their defaults and are
  // ignored.
  enum class Kind { Offer, Fail, Next, Wanted } Do;
  std::string Sender{};
  Turn Expected = Turn::Now;                      // Offer
  ProbeOutcome Outcome{};                         // Fail
  std::optional<std::string> Got = std::nullopt;  // Next: the repeat's sender, nullopt for none
  bool Yes = false;                               // Wanted
};

// Designated initializers have to follow the order of Step's members, so moving a member means
// checking this helper and the three after it.
Step offer(const std::string& sender, Turn turn) {
  return {.Do = Step::Kind::Offer, .Sender = sender, .Expected = turn};
}
Step fail(const std::string& sender, ProbeOutcome outcome) {
  return {.Do = Step::Kind::Fail, .Sender = sender, .Outcome = outcome};
}
Step next(std::optional<std::string> sender) { return {.Do = Step::Kind::Next, .Got = std::move(sender)}; }
Step wanted(const std::string& sender, bool yes) {
  return {.Do = Step::Kind::Wanted, .Sender = sender, .Yes = yes};
}

// The receive status matters beside ReceiveFailed, where the cases expect a reset to leave the
// sender wanted and another error to refuse it.
ProbeOutcome failure(ProbeFailure code, NetStatus receive = NetStatus::Ok) {
  return {.Failure = code, .Receive = receive};
}
const ProbeOutcome kSilent = failure(ProbeFailure::ConnectTimedOut);
const ProbeOutcome kReset = failure(ProbeFailure::ReceiveFailed, NetStatus::Reset);
// Written out because failure() has no parameter for the HTTP status.
const ProbeOutcome kNotFound{.Failure = ProbeFailure::HttpStatus, .Status = 404};

const std::string A = "192.168.1.31";
const std::string B = "192.168.1.32";

}  // namespace

TEST(OfferGate, ProbesFirstOffersAtOnceRepeatsBehindThemAndNeverAWrongPageAgain) {
  struct Case {
    const char* Name;
    // The gate's limit, counted for each sender separately. With 3, five offers from A give Now,
    // Later, Later, Never, Never; with 2, A and B can both have one Now and one Later. With 0 even
    // a first offer is Never.
    std::size_t Datagrams;
    std::vector<Step> Steps;
  };
  const std::vector<Case> cases = {
      {"one offer per datagram, the rest a flood",
       3,
       {offer(A, Turn::Now), offer(A, Turn::Later), offer(A, Turn::Later), offer(A, Turn::Never),
        offer(A, Turn::Never), next(A), next(A), next(std::nullopt)}},
      {"a repeat waits behind another sender's first offer",
       2,
       {offer(A, Turn::Now), offer(A, Turn::Later), offer(B, Turn::Now), next(A), next(std::nullopt)}},
      {"a silent sender keeps its repeat's chance",
       2,
       {offer(A, Turn::Now), fail(A, kSilent), offer(A, Turn::Later), wanted(A, true), next(A)}},
      {"so does one whose connection was reset",
       2,
       {offer(A, Turn::Now), fail(A, kReset), offer(A, Turn::Later), wanted(A, true), next(A)}},
      {"a wrong status refuses the sender, its kept repeat included",
       3,
       {offer(A, Turn::Now), offer(A, Turn::Later), fail(A, kNotFound), wanted(A, false), next(std::nullopt),
        offer(A, Turn::Never)}},
      {"a wrong page refuses only its own sender",
       2,
       {offer(A, Turn::Now), offer(B, Turn::Now), offer(A, Turn::Later), offer(B, Turn::Later),
        fail(B, failure(ProbeFailure::MarkersMissing)), next(A), next(std::nullopt), wanted(A, true)}},
      {"a page cut short is an answer, not a lost connection",
       2,
       {offer(A, Turn::Now), fail(A, failure(ProbeFailure::BodyCutShort)), offer(A, Turn::Never)}},
      {"a receive error other than a reset is too",
       2,
       {offer(A, Turn::Now), fail(A, failure(ProbeFailure::ReceiveFailed, NetStatus::Error)),
        offer(A, Turn::Never)}},
      {"no datagram sent, no offer probed", 0, {offer(A, Turn::Never), next(std::nullopt)}},
  };
  for (const auto& c : cases) {
    // A new gate for each case, because admitted offers, kept repeats and refusals build up inside
    // it from step to step.
    OfferGate gate{c.Datagrams};
    for (std::size_t i = 0; i < c.Steps.size(); ++i) {
      const Step& step = c.Steps[i];
      // Steps are numbered from 1 in failure messages, so "step 1" is the first entry of the
      // case's list.
      const std::string where = std::string(c.Name) + ", step " + std::to_string(i + 1);
      switch (step.Do) {
        case Step::Kind::Offer:
          // The name is the same in all steps, so the sender's address is what tells one offer
          // from another here.
          EXPECT_EQ(gate.admit(Pair{"KASA", step.Sender}), step.Expected) << where;
          break;
        case Step::Kind::Fail:
          // Nothing can be checked at this point; the effect shows in the steps that follow. After
          // a timeout A's next offer is still Later, after a 404 it is Never.
          gate.failed(step.Sender, step.Outcome);
          break;
        case Step::Kind::Next: {
          // Taking a repeat uses it up, so a case ends with next(std::nullopt) to show that none
          // is left. Repeats of a sender refused in the meantime are passed over: once B fails
          // with MarkersMissing, A's repeat comes out and B's does not.
          const auto repeat = gate.nextDeferred();
          EXPECT_EQ(repeat ? std::optional(repeat->IP) : std::nullopt, step.Got) << where;
          break;
        }
        case Step::Kind::Wanted:
          // Asks about the sender, not about one offer: a kept repeat may have been admitted
          // before the probe that refused its sender had failed.
          EXPECT_EQ(gate.stillWanted(step.Sender), step.Yes) << where;
          break;
      }
    }
  }
}

// An offer's sender is a candidate among many, unless it is the remembered address itself.
TEST(OfferGate, OnlyTheRememberedAddressGetsKnownAddressLimits) {
  // Both sets are spelled out here rather than taken from the program, so changing a limit there
  // makes this test fail.
  const ProbeLimits candidate{Millis(550), Millis(1200), Millis(1800)};
  const ProbeLimits known{Millis(2500), Millis(2500), Millis(4500)};
  struct Case {
    const char* Sender;
    const char* Remembered;
    ProbeLimits Limits;
  };
  for (const Case& c :
       {Case{"192.168.1.20", "192.168.1.20", known}, Case{"192.168.1.21", "192.168.1.20", candidate},
        Case{"192.168.1.20", "", candidate}}) {
    EXPECT_EQ(offerProbeLimits(c.Sender, c.Remembered), c.Limits)
        << c.Sender << " remembered " << c.Remembered;
  }
}
