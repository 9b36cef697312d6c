// register-sim, the stand-in register other tests lean on: its UDP responder and the switches that
// shape offers and pages, and its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "discovery/offer.h"
#include "os/socket.h"
#include "register-sim/sim_http.h"
#include "register-sim/sim_options.h"
#include "register-sim/sim_server.h"
#include "register-sim/sim_udp.h"
#include "test_helpers.h"

namespace {

// A register-sim with only its UDP responder, on loopback and a port the system picks.
SimOptions udpOnly(const std::string& name) {
  SimOptions options;
  options.Bind = kLoopback;
  options.Http = false;
  options.UdpPort = 0;
  options.Name = name;
  return options;
}

// A running UDP-only register-sim and a client socket to talk to it.
struct RegisterSimUdp : ::testing::Test {
  SimServer Server;
  Endpoint Sim;
  Socket Client;

  void start(const SimOptions& options) {
    std::string error;
    ASSERT_TRUE(startSim(options, Server, error)) << error;
    Sim = Endpoint{kLoopback, Server.UdpPort};
    Client = openUdp(Endpoint{kLoopback, 0});
    ASSERT_TRUE(Client.valid());
  }
};

// The datagrams `client` receives from `sender` within a second, or until `most` are in; each must
// come from the sender and fit the buffer whole.
std::vector<std::string> receiveDatagrams(const Socket& client, const Endpoint& sender,
                                          std::size_t most = SIZE_MAX) {
  std::vector<char> buffer(64 * 1024);
  std::vector<std::string> received;
  const auto until = Clock::now() + Millis(1000);
  while (Clock::now() < until && received.size() < most) {
    const auto datagram = receiveFrom(backgroundContext(), client, buffer, until);
    if (datagram.Status != NetStatus::Ok) continue;
    EXPECT_EQ(datagram.From, sender);
    EXPECT_FALSE(datagram.Truncated);
    received.emplace_back(buffer.data(), datagram.Length);
  }
  return received;
}

TEST_F(RegisterSimUdp, AnswersOnlyTheDiscoveryDatagramWithShapedOffers) {
  SimOptions options = udpOnly("KASA-2");
  options.OfferSize = 512;
  options.OfferRepeat = 2;
  start(options);
  // Near misses first: a longer datagram and a lower-case one get nothing.
  ASSERT_EQ(sendTo(Client, Sim, "ZENTAROK_DISCOVER_V1\n"), NetStatus::Ok);
  ASSERT_EQ(sendTo(Client, Sim, "zentarok_discover_v1"), NetStatus::Ok);
  ASSERT_EQ(sendTo(Client, Sim, "ZENTAROK_DISCOVER_V1"), NetStatus::Ok);

  const auto offers = receiveDatagrams(Client, Sim);
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0], offers[1]);
  EXPECT_EQ(offers[0].size(), 512u);
  EXPECT_EQ(offers[0].rfind("ZENTAROK_OFFER_V1|KASA-2|", 0), 0u);
}

// The flood scenarios only mean something if every junk datagram is one the offer rules drop and the
// kinds they name all go out: the offers first, then the junk in its cycle, oversized ones growing.
TEST_F(RegisterSimUdp, OfferJunkFollowsTheOfferAndIsAllDropped) {
  SimOptions options = udpOnly("KASA-2");
  options.OfferJunk = 3 * static_cast<int>(kSimJunkKinds);
  start(options);
  ASSERT_EQ(sendTo(Client, Sim, "ZENTAROK_DISCOVER_V1"), NetStatus::Ok);

  const auto received = receiveDatagrams(Client, Sim, 1 + 3 * kSimJunkKinds);
  ASSERT_EQ(received.size(), 1 + 3 * kSimJunkKinds);
  EXPECT_EQ(parseOffer(received[0], kLoopback), (Pair{"KASA-2", "127.0.0.1"}));
  std::vector<std::size_t> oversized;
  for (std::size_t i = 1; i < received.size(); ++i) {
    EXPECT_EQ(received[i], simJunkOffer(i - 1));
    EXPECT_FALSE(parseOffer(received[i], kLoopback)) << "junk " << i - 1 << " passes: " << received[i];
    if (received[i].size() > kMaxOfferBytes) oversized.push_back(received[i].size());
  }
  EXPECT_EQ(oversized, (std::vector<std::size_t>{513, 1472, 9000}));
  const auto has = [&](const std::string& text) {
    return std::find(received.begin(), received.end(), text) != received.end();
  };
  EXPECT_TRUE(has(""));
  EXPECT_TRUE(has("ZENTAROK_OFFER_V1|\xFF\xFE|8787"));
  EXPECT_TRUE(has("ZENTAROK_OFFER_V2|KASA|8787"));
}

// Slow headers: the head leaves one byte per interval, so a reader sees it grow in many small pieces
// and complete only after every pause; the response itself is the ordinary one.
TEST(RegisterSim, SlowHeadersTrickleTheHeadOfAnIntactResponse) {
  SimOptions options;
  options.Bind = kLoopback;
  options.Udp = false;
  options.HttpPort = 0;
  options.SlowHeaders = true;
  options.SlowIntervalMs = 5;
  SimServer server;
  std::string error;
  ASSERT_TRUE(startSim(options, server, error)) << error;
  Socket socket;
  ASSERT_EQ(connectTcp(backgroundContext(), Endpoint{kLoopback, server.HttpPort}, Clock::now() + Millis(2000),
                       socket),
            NetStatus::Ok);
  ASSERT_EQ(sendAll(backgroundContext(), socket, "GET /pc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                    Clock::now() + Millis(2000)),
            NetStatus::Ok);
  const auto sent = Clock::now();

  std::string response;
  int piecesOfHead = 0;
  Clock::time_point headAt{};
  std::array<char, 4096> buffer;
  for (;;) {
    const auto got = receiveSome(backgroundContext(), socket, buffer, sent + Millis(10000));
    if (got.Status == NetStatus::Closed) break;
    ASSERT_EQ(got.Status, NetStatus::Ok);
    const bool headDone = response.find("\r\n\r\n") != std::string::npos;
    response.append(buffer.data(), got.Bytes);
    if (!headDone) {
      ++piecesOfHead;
      if (response.find("\r\n\r\n") != std::string::npos) headAt = Clock::now();
    }
  }
  const auto headEnd = response.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos);
  const auto headBytes = static_cast<long long>(headEnd + 4);
  EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(response.substr(headEnd + 4), simPage(options));
  EXPECT_GE(std::chrono::duration_cast<Millis>(headAt - sent).count(), (headBytes - 1) * 5);
  EXPECT_GT(piecesOfHead, headBytes / 4);
}

TEST(RegisterSim, PageSwitchesPlaceTheMarkers) {
  SimOptions options;
  EXPECT_NE(simPage(options).find("<title>VELMOR RESTORAN"), std::string::npos);
  options.MarkerOffset = 8180;
  options.BodySize = 20000;
  const auto page = simPage(options);
  EXPECT_EQ(page.find("/pc-manifest.json"), 8180u);
  EXPECT_EQ(page.size(), 20000u);
  options.LowerTitle = true;
  EXPECT_EQ(simPage(options).find("<title>VELMOR RESTORAN"), std::string::npos);
}

TEST(RegisterSim, CommandLine) {
  std::string error;
  const auto options =
      parseSimArgs({"--bind", "127.0.0.1", "--http-port", "0", "--status", "503", "--chunked", "--offer-text",
                    "ZENTAROK_OFFER_V1|A|B|C", "--slow-headers", "--offer-junk", "10000"},
                   error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->Bind, kLoopback);
  EXPECT_EQ(options->HttpPort, 0);
  EXPECT_EQ(options->UdpPort, 48240);
  EXPECT_EQ(options->Status, 503);
  EXPECT_TRUE(options->Chunked);
  EXPECT_TRUE(options->SlowHeaders);
  EXPECT_EQ(options->OfferJunk, 10000);
  EXPECT_EQ(simOffer(*options, 8787), "ZENTAROK_OFFER_V1|A|B|C");

  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--http-port", "70000"},
                                              {"--bind", "kasa"},
                                              {"--status"},
                                              {"--status", "2x"},
                                              {"--offer-junk", "-1"},
                                              {"--frobnicate"}}) {
    error.clear();
    EXPECT_FALSE(parseSimArgs(bad, error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}
// The usage text names, in order, exactly these flags, and the command line takes each of them with
// the value the usage shows. The list is written out here, not read from the program's table, so a
// flag lost from either side fails.
TEST(RegisterSim, UsageNamesExactlyTheFlagsTheCommandLineTakes) {
  const std::vector<std::string> expected = {
      "--bind ADDRESS",     "--name NAME",       "--http-port N",      "--udp-port N",        "--no-http",
      "--no-udp",           "--quiet",           "--status N",         "--redirect",          "--lower-title",
      "--marker-offset N",  "--body-size N",     "--chunked",          "--no-length",         "--continue",
      "--bare-lf",          "--silent",          "--reset-first N",    "--silent-first N",   "--header-delay-ms N", "--body-delay-ms N",
      "--slow-headers",     "--slow-body",       "--slow-from N",      "--slow-bytes N",      "--slow-interval-ms N",
      "--offer-text TEXT",  "--offer-size N",    "--offer-repeat N",   "--offer-delay-ms N",  "--offer-junk N",
  };
  const std::string usage = simUsage();
  const std::string synopsis = usage.substr(0, usage.find("\n--"));  // the notes follow it
  std::vector<std::string> named;
  for (std::size_t at = synopsis.find("[--"); at != std::string::npos; at = synopsis.find("[--", at + 1)) {
    named.push_back(synopsis.substr(at + 1, synopsis.find(']', at) - at - 1));
  }
  EXPECT_EQ(named, expected);

  for (const std::string& item : expected) {
    const auto space = item.find(' ');
    std::vector<std::string> args{item.substr(0, space)};
    if (space != std::string::npos) args.push_back(item.substr(space + 1) == "ADDRESS" ? "127.0.0.1" : "200");
    std::string error;
    EXPECT_TRUE(parseSimArgs(args, error)) << item << ": " << error;
  }
}
}  // namespace
