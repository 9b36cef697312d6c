// register-sim, the stand-in register other tests lean on: its UDP responder and the switches that
// shape offers and pages, and its command line.
#include <gtest/gtest.h>

#include <vector>

#include "os/socket.h"
#include "register-sim/sim_server.h"

namespace {
const IpAddress kLoopback{{127, 0, 0, 1}};

TEST(RegisterSim, AnswersOnlyTheDiscoveryDatagramWithShapedOffers) {
  SimOptions options;
  options.Bind = kLoopback;
  options.Http = false;
  options.UdpPort = 0;
  options.Name = "KASA-2";
  options.OfferSize = 512;
  options.OfferRepeat = 2;
  SimServer server;
  std::string error;
  ASSERT_TRUE(startSim(options, server, error)) << error;
  const Endpoint sim{kLoopback, server.UdpPort};

  const Socket client = openUdp(Endpoint{kLoopback, 0});
  ASSERT_TRUE(client.valid());
  // Near misses first: a longer datagram and a lower-case one get nothing.
  ASSERT_EQ(sendTo(client, sim, "ZENTAROK_DISCOVER_V1\n"), NetStatus::Ok);
  ASSERT_EQ(sendTo(client, sim, "zentarok_discover_v1"), NetStatus::Ok);
  ASSERT_EQ(sendTo(client, sim, "ZENTAROK_DISCOVER_V1"), NetStatus::Ok);

  std::vector<char> buffer(64 * 1024);
  std::vector<std::string> offers;
  const auto until = Clock::now() + Millis(1000);
  while (Clock::now() < until) {
    const auto datagram = receiveFrom(backgroundContext(), client, buffer, until);
    if (datagram.Status != NetStatus::Ok) continue;
    EXPECT_EQ(datagram.From, sim);
    offers.emplace_back(buffer.data(), datagram.Length);
  }
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0], offers[1]);
  EXPECT_EQ(offers[0].size(), 512u);
  EXPECT_EQ(offers[0].rfind("ZENTAROK_OFFER_V1|KASA-2|", 0), 0u);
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
  const auto options = parseSimArgs({"--bind", "127.0.0.1", "--http-port", "0", "--status", "503",
                                     "--chunked", "--offer-text", "ZENTAROK_OFFER_V1|A|B|C"},
                                    error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->Bind, kLoopback);
  EXPECT_EQ(options->HttpPort, 0);
  EXPECT_EQ(options->UdpPort, 48240);
  EXPECT_EQ(options->Status, 503);
  EXPECT_TRUE(options->Chunked);
  EXPECT_EQ(simOffer(*options, 8787), "ZENTAROK_OFFER_V1|A|B|C");

  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--http-port", "70000"},
                                              {"--bind", "kasa"},
                                              {"--status"},
                                              {"--status", "2x"},
                                              {"--frobnicate"}}) {
    error.clear();
    EXPECT_FALSE(parseSimArgs(bad, error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}
}  // namespace
