// The register probe against register-sim on 127.0.0.1 (ephemeral ports): pages that pass and fail,
// each time limit from both sides, addresses that must cause no traffic, and cancellation.
#include "discovery/probe.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>

#include "connection/time_limits.h"
#include "discovery/probe_class.h"
#include "discovery/search_report.h"
#include "os/socket.h"
#include "register-sim/sim_server.h"
#include "test_helpers.h"
#include "timing_allowance.h"

namespace {


struct ProbeCase {
  const char* Name;
  std::function<void(SimOptions&)> Setup;
  bool Ok;
  const char* Reason;
  int MinMs = 0;  // the probe must not give up before this ...
  int MaxMs = 0;  // ... and must be over by this (0: no timing check)
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.Name; }

std::vector<ProbeCase> probeCases() {
  return {
      {"good_page", [](SimOptions&) {}, true, "ok", 0, 1000},
      {"lower_case_title", [](SimOptions& o) { o.LowerTitle = true; }, false, "title marker missing"},
      {"redirect_to_a_good_page", [](SimOptions& o) { o.Redirect = true; }, false, "status 301"},
      {"status_404", [](SimOptions& o) { o.Status = 404; }, false, "status 404"},
      // Exactly 200: other success codes fail even with both markers in the page.
      {"status_203", [](SimOptions& o) { o.Status = 203; }, false, "status 203"},
      {"status_204", [](SimOptions& o) { o.Status = 204; }, false, "status 204"},
      {"status_206", [](SimOptions& o) { o.Status = 206; }, false, "status 206"},
      // The manifest reference is 17 bytes: starting at 8175 it ends exactly at byte 8192.
      {"manifest_ends_at_byte_8192", [](SimOptions& o) { o.MarkerOffset = 8175; }, true, "ok"},
      {"manifest_ends_past_byte_8192", [](SimOptions& o) { o.MarkerOffset = 8176; }, false,
       "manifest marker missing"},
      {"manifest_at_byte_8180", [](SimOptions& o) { o.MarkerOffset = 8180; }, false,
       "manifest marker missing"},
      {"headers_after_1100ms", [](SimOptions& o) { o.HeaderDelayMs = 1100; }, true, "ok", 1050, 1700},
      {"headers_after_1300ms", [](SimOptions& o) { o.HeaderDelayMs = 1300; }, false,
       "no response headers in time", 1150, 1700},
      // 512 bytes every 200 ms: the first 8192 would take 3 s; the overall limit ends it at 1.8 s.
      {"trickled_body_short_of_8192_at_1800ms",
       [](SimOptions& o) {
         o.BodySize = 20000;
         o.SlowBody = true;
         o.SlowBytes = 512;
         o.SlowIntervalMs = 200;
       },
       false, "body too slow", 1750, 2400},
      // Byte 8192 comes at once with byte 8191, byte 8193 only after the overall limit.
      {"first_8192_in_time_rest_still_coming",
       [](SimOptions& o) {
         o.BodySize = 20000;
         o.SlowBody = true;
         o.SlowFrom = 8191;
         o.SlowBytes = 1;
         o.SlowIntervalMs = 2000;
       },
       true, "ok", 0, 1000},
      {"short_body_that_never_ends",
       [](SimOptions& o) {
         o.SlowBody = true;
         o.SlowFrom = 100;
         o.SlowBytes = 1;
         o.SlowIntervalMs = 1000;
       },
       false, "body too slow", 1750, 2400},
      {"body_after_1900ms", [](SimOptions& o) { o.BodyDelayMs = 1900; }, false, "body too slow", 1750, 2400},
      {"chunked", [](SimOptions& o) { o.Chunked = true; }, true, "ok"},
      {"chunked_long_page",
       [](SimOptions& o) {
         o.Chunked = true;
         o.BodySize = 30000;
       },
       true, "ok"},
      {"chunked_marker_past_8192",
       [](SimOptions& o) {
         o.Chunked = true;
         o.MarkerOffset = 8180;
       },
       false, "manifest marker missing"},
      {"close_delimited", [](SimOptions& o) { o.NoLength = true; }, true, "ok"},
      {"continue_preface", [](SimOptions& o) { o.Continue = true; }, true, "ok"},
      {"bare_lf_headers", [](SimOptions& o) { o.BareLf = true; }, true, "ok"},
      // Connect at once, then the 1.2 s header limit; 550 ms + 1.2 s is the most it may ever cost.
      {"silent_listener", [](SimOptions& o) { o.Silent = true; }, false, "no response headers in time", 1150,
       2000},
  };
}

SimOptions loopbackSim() {
  SimOptions options;
  options.Bind = kLoopback;
  options.HttpPort = 0;
  options.Udp = false;
  return options;
}

class ProbeTable : public testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTable, AnswersAsTheRegisterRulesSay) {
  const auto& c = GetParam();
  SimOptions options = loopbackSim();
  c.Setup(options);
  SimServer server;
  std::string error;
  ASSERT_TRUE(startSim(options, server, error)) << error;

  const auto start = Clock::now();
  const auto outcome = probeRegister(backgroundContext(), "127.0.0.1", server.HttpPort);
  const auto elapsed = since(start).count();
  EXPECT_EQ(outcome.Ok, c.Ok);
  EXPECT_EQ(probeReason(outcome), c.Reason);
  if (c.MaxMs > 0) {
    EXPECT_GE(elapsed, c.MinMs);
    // MaxMs - MinMs is the room above the limit, which grows for slow builds.
    EXPECT_LE(elapsed, within(Millis(c.MinMs), Millis(c.MaxMs - c.MinMs)));
  }
}

INSTANTIATE_TEST_SUITE_P(Sim, ProbeTable, testing::ValuesIn(probeCases()),
                         [](const auto& param) { return std::string(param.param.Name); });

// What is probed decides the limits: only the search's one known address gets a slow link's time;
// a candidate among hundreds keeps the short limits that let a sweep fit its deadline.
TEST(ProbeLimits, KnownAddressWaitsForASlowLinkACandidateDoesNot) {
  const std::vector<std::pair<SearchStage, ProbeLimits>> table{
      {SearchStage::Remembered, ProbeLimits{Millis(2500), Millis(2500), Millis(4500)}},
      {SearchStage::Name, ProbeLimits{Millis(550), Millis(1200), Millis(1800)}},
      {SearchStage::Sweep, ProbeLimits{Millis(550), Millis(1200), Millis(1800)}},
      {SearchStage::Offer, ProbeLimits{Millis(550), Millis(1200), Millis(1800)}},
  };
  for (const auto& [stage, limits] : table)
    EXPECT_EQ(probeLimitsFor(stage), limits) << static_cast<int>(stage);

  // Headers 1.6 s after the request, as over a 600-1200 ms link with a retransmission.
  SimOptions options = loopbackSim();
  options.HeaderDelayMs = 1600;
  SimServer server;
  std::string error;
  ASSERT_TRUE(startSim(options, server, error)) << error;
  EXPECT_EQ(probeReason(probeRegister(backgroundContext(), "127.0.0.1", server.HttpPort,
                                      probeLimitsFor(SearchStage::Sweep))),
            "no response headers in time");
  EXPECT_TRUE(probeRegister(backgroundContext(), "127.0.0.1", server.HttpPort,
                            probeLimitsFor(SearchStage::Remembered))
                  .Ok);
}

// verifyPC probes a known address: a try that ran out of time is tried once more (a lost answer on a
// lossy link), a clear no is not.
TEST(Probe, VerifyTriesAgainOnlyAfterATimeout) {
  struct Case {
    const char* Name;
    std::function<void(SimOptions&)> Setup;
    bool Ok;
    int Connections;
  };
  const std::vector<Case> cases{
      {"first_answer_lost", [](SimOptions& o) { o.SilentFirst = 1; }, true, 2},
      {"status_404", [](SimOptions& o) { o.Status = 404; }, false, 1},
      {"first_reset", [](SimOptions& o) { o.ResetFirst = 1; }, false, 1},
  };
  for (const auto& c : cases) {
    SimOptions options = loopbackSim();
    c.Setup(options);
    SimServer server;
    std::string error;
    ASSERT_TRUE(startSim(options, server, error)) << error;
    EXPECT_EQ(verifyPC(withTimeout(backgroundContext(), kRecheckTimeout), "127.0.0.1", server.HttpPort), c.Ok)
        << c.Name;
    EXPECT_EQ(simConnections(server), c.Connections) << c.Name;
  }
}

// The re-check and the watch give the connected register a known address's two tries: an answer lost
// on a slow link, then one 800 ms late, keeps it (3.3 s in all, past a single try's time).
TEST(ProbeLimits, RecheckHoldsTwoTriesOfAKnownAddress) {
  EXPECT_EQ(kRecheckTimeout, Millis(9000));
  SimOptions options = loopbackSim();
  options.SilentFirst = 1;
  options.HeaderDelayMs = 800;
  SimServer server;
  std::string error;
  ASSERT_TRUE(startSim(options, server, error)) << error;
  EXPECT_TRUE(verifyPC(withTimeout(backgroundContext(), kRecheckTimeout), "127.0.0.1", server.HttpPort));
  EXPECT_EQ(simConnections(server), 2);
}

TEST(Probe, MappedIpv4TextIsProbedAsIpv4) {
  SimServer server;
  std::string error;
  ASSERT_TRUE(startSim(loopbackSim(), server, error)) << error;
  EXPECT_TRUE(verifyPC(backgroundContext(), "::ffff:127.0.0.1", server.HttpPort));
}

TEST(Probe, RequestIsExactlyGetPcWithHostAndConnectionClose) {
  SimServer server;
  std::string error;
  ASSERT_TRUE(startSim(loopbackSim(), server, error)) << error;
  EXPECT_TRUE(verifyPC(backgroundContext(), "127.0.0.1", server.HttpPort));
  const std::string expected =
      "GET /pc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.HttpPort) + "\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(simRequests(server), std::vector<std::string>{expected});
}

TEST(Probe, RefusedConnectionFailsAtOnce) {
  std::uint16_t port = 0;
  {
    const Socket listener = listenTcp(Endpoint{kLoopback, 0});
    ASSERT_TRUE(listener.valid());
    port = localEndpoint(listener)->Port;
  }  // closed: nothing listens on the port now
  const auto start = Clock::now();
  const auto outcome = probeRegister(backgroundContext(), "127.0.0.1", port);
  EXPECT_FALSE(outcome.Ok);
  EXPECT_EQ(probeReason(outcome), "connection refused");
  EXPECT_LT(since(start).count(), 550);
}

// Addresses outside the rules, or text that only becomes 127.0.0.1 when trimmed, are rejected before
// any socket exists: a listener on every local IPv4 address of that port sees no connection.
TEST(Probe, RejectedAddressesCauseNoTraffic) {
  const Socket listener = listenTcp(Endpoint{IpAddress{{0, 0, 0, 0}}, 0});
  ASSERT_TRUE(listener.valid());
  const int port = localEndpoint(listener)->Port;
  for (const char* address : {"8.8.8.8", "169.254.1.1", "::1", "", "127.0.0.2", " 127.0.0.1", "127.0.0.1\n",
                              "127.0.0.1:80", "localhost"}) {
    const auto start = Clock::now();
    const auto outcome = probeRegister(backgroundContext(), address, port);
    EXPECT_FALSE(outcome.Ok) << address;
    EXPECT_EQ(probeReason(outcome), "not a private address") << address;
    EXPECT_LT(since(start).count(), within(Millis(0), Millis(50))) << address;
  }
  Socket accepted;
  EXPECT_EQ(acceptTcp(backgroundContext(), listener, Clock::now() + Millis(100), accepted),
            NetStatus::TimedOut);
}

// A probe blocked on a silent listener, cancelled from another thread once it has connected.
TEST(Probe, CancellationEndsAProbeAtOnce) {
  const Socket listener = listenTcp(Endpoint{kLoopback, 0});
  ASSERT_TRUE(listener.valid());
  const int port = localEndpoint(listener)->Port;
  const auto context = backgroundContext();
  ProbeOutcome outcome;
  Clock::time_point returned;
  std::thread prober([&] {
    outcome = probeRegister(context, "127.0.0.1", port);
    returned = Clock::now();
  });
  Socket accepted;
  const auto status = acceptTcp(backgroundContext(), listener, Clock::now() + Millis(2000), accepted);
  const auto cancelledAt = Clock::now();
  cancel(context);
  prober.join();
  ASSERT_EQ(status, NetStatus::Ok);
  EXPECT_FALSE(outcome.Ok);
  EXPECT_EQ(probeReason(outcome), "cancelled");
  // The socket waits notice a cancel at the end of the wait slice it falls in.
  EXPECT_LT(std::chrono::duration_cast<Millis>(returned - cancelledAt).count(),
            within(Millis(0), kCancelSlice + Millis(60)));
}

TEST(Probe, CallersDeadlineCutsTheHeaderWaitShort) {
  SimOptions options = loopbackSim();
  options.Silent = true;
  SimServer server;
  std::string error;
  ASSERT_TRUE(startSim(options, server, error)) << error;
  const auto start = Clock::now();
  EXPECT_FALSE(verifyPC(withTimeout(backgroundContext(), Millis(300)), "127.0.0.1", server.HttpPort));
  EXPECT_GE(since(start).count(), 250);
  EXPECT_LT(since(start).count(), within(Millis(300), Millis(400)));
}

TEST(Probe, EndedContextSendsNothing) {
  const Socket listener = listenTcp(Endpoint{kLoopback, 0});
  ASSERT_TRUE(listener.valid());
  const auto context = backgroundContext();
  cancel(context);
  EXPECT_EQ(probeReason(probeRegister(context, "127.0.0.1", localEndpoint(listener)->Port)), "cancelled");
  Socket accepted;
  EXPECT_EQ(acceptTcp(backgroundContext(), listener, Clock::now() + Millis(100), accepted),
            NetStatus::TimedOut);
}

// A peer that reads the request, sends these bytes (perhaps none) and closes: whether the close came
// before the headers or inside the body is the reason a sender's repeated offers are probed again.
// A close before any header byte leaves the address the chance of a register whose connection went
// wrong; a close inside the body is an answer, and the search stops probing that sender's offers.
TEST(Probe, PeerClosingEarlySaysWhereTheResponseEnded) {
  struct EarlyClose {
    std::string Answer;
    ProbeFailure Failure;
    bool BeforeResponse;
    const char* Reason;
  };
  const std::vector<EarlyClose> cases = {
      {"", ProbeFailure::ClosedBeforeHeaders, true, "connection closed before headers"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", ProbeFailure::BodyCutShort, false, "body cut short"},
  };
  for (const auto& [answer, failure, beforeResponse, reason] : cases) {
    SCOPED_TRACE(reason);
    const Socket listener = listenTcp(Endpoint{kLoopback, 0});
    ASSERT_TRUE(listener.valid());
    const int port = localEndpoint(listener)->Port;
    std::thread peer([&listener, &answer] {
      Socket accepted;
      const auto deadline = Clock::now() + Millis(2000);
      if (acceptTcp(backgroundContext(), listener, deadline, accepted) != NetStatus::Ok) return;
      std::string request;
      std::array<char, 1024> buffer;
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto received = receiveSome(backgroundContext(), accepted, buffer, deadline);
        if (received.Status != NetStatus::Ok) return;
        request.append(buffer.data(), received.Bytes);
      }
      sendAll(backgroundContext(), accepted, answer, deadline);
    });  // the accepted socket closes as the thread ends
    const auto outcome = probeRegister(backgroundContext(), "127.0.0.1", port);
    peer.join();
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Failure, failure);
    EXPECT_EQ(failedBeforeResponse(outcome), beforeResponse);
    EXPECT_EQ(probeReason(outcome), reason);
  }
}
}  // namespace
