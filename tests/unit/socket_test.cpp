// The socket layer on loopback: a TCP exchange with its end-of-stream and refused cases, waits that
// keep their deadline and notice a cancel, and UDP datagrams with the over-long (truncated) case.
#include "os/socket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform_facts.h"
#include "test_helpers.h"
#include "timing_allowance.h"

#ifdef _WIN32
#include <winsock2.h>

#include "os/socket_win.h"
#endif

namespace {

Clock::time_point in(int ms) { return Clock::now() + Millis(ms); }

TEST(TcpSocket, ExchangeThenOrderlyClose) {
  const Socket listener = listenTcp(Endpoint{kLoopback, 0});
  ASSERT_TRUE(listener.valid());
  const auto bound = localEndpoint(listener);
  ASSERT_TRUE(bound);
  EXPECT_NE(bound->Port, 0);

  const auto context = backgroundContext();
  Socket client;
  ASSERT_EQ(connectTcp(context, *bound, in(2000), client), NetStatus::Ok);
  Socket server;
  Endpoint peer;
  ASSERT_EQ(acceptTcp(context, listener, in(2000), server, &peer), NetStatus::Ok);
  EXPECT_EQ(peer.Address, kLoopback);
  EXPECT_EQ(peer.Port, localEndpoint(client)->Port);

  // More than one socket buffer's worth, so sendAll has to wait for room at least on some systems.
  const std::string message(1 << 20, 'm');
  std::thread writer([&] {
    EXPECT_EQ(sendAll(context, client, message, in(5000)), NetStatus::Ok);
    shutdownSend(client);
  });
  std::string received;
  std::vector<char> buffer(8192);
  for (;;) {
    const auto result = receiveSome(context, server, buffer, in(5000));
    if (result.Status != NetStatus::Ok) {
      EXPECT_EQ(result.Status, NetStatus::Closed);
      break;
    }
    EXPECT_GT(result.Bytes, 0u);
    received.append(buffer.data(), result.Bytes);
  }
  writer.join();
  EXPECT_EQ(received, message);
}

TEST(TcpSocket, ConnectToAClosedPortIsRefused) {
  Endpoint closed;
  {
    const Socket listener = listenTcp(Endpoint{kLoopback, 0});
    closed = *localEndpoint(listener);
  }
  Socket client;
  const auto start = Clock::now();
  EXPECT_EQ(connectTcp(backgroundContext(), closed, in(2000), client), NetStatus::Refused);
  EXPECT_FALSE(client.valid());
  EXPECT_LT(since(start).count(), within(Millis(0), Millis(1000)));

  // The connect first asked the system to report a refusal at the first reset, and went ahead
  // whatever the answer. What each system answers is written out (platform_facts.h), so a backend
  // that stopped asking, or asked wrongly, reads differently here.
  EXPECT_EQ(refusalReport(), expectedRefusal().Report) << refusalReportText(refusalReport());
}

TEST(TcpSocket, ReceiveKeepsItsDeadlineAndNoticesACancel) {
  const Socket listener = listenTcp(Endpoint{kLoopback, 0});
  Socket client;
  ASSERT_EQ(connectTcp(backgroundContext(), *localEndpoint(listener), in(2000), client), NetStatus::Ok);
  std::vector<char> buffer(100);

  auto start = Clock::now();
  EXPECT_EQ(receiveSome(backgroundContext(), client, buffer, in(200)).Status, NetStatus::TimedOut);
  EXPECT_GE(since(start).count(), 195);
  EXPECT_LT(since(start).count(), within(Millis(200), Millis(400)));

  start = Clock::now();
  EXPECT_EQ(receiveSome(withTimeout(backgroundContext(), Millis(150)), client, buffer, in(5000)).Status,
            NetStatus::Cancelled);
  EXPECT_GE(since(start).count(), 145);
  EXPECT_LT(since(start).count(), within(Millis(150), Millis(450)));

  const auto context = backgroundContext();
  Clock::time_point returned;
  std::thread waiter([&] {
    EXPECT_EQ(receiveSome(context, client, buffer, in(5000)).Status, NetStatus::Cancelled);
    returned = Clock::now();
  });
  std::this_thread::sleep_for(Millis(100));  // let it block; what is measured is the wake-up after the cancel
  const auto cancelledAt = Clock::now();
  cancel(context);
  waiter.join();
  // A cancel is noticed at the end of the wait slice it falls in.
  EXPECT_LT(std::chrono::duration_cast<Millis>(returned - cancelledAt).count(),
            within(Millis(0), kCancelSlice + Millis(40)));
}

TEST(UdpSocket, DatagramsCarryTheirSourceAndLength) {
  const Socket a = openUdp(Endpoint{kLoopback, 0}, UdpOptions{true, 4096});
  const Socket b = openUdp(Endpoint{kLoopback, 0});
  ASSERT_TRUE(a.valid());
  ASSERT_TRUE(b.valid());
  const Endpoint aAt = *localEndpoint(a);
  const Endpoint bAt = *localEndpoint(b);

  std::vector<char> big(64 * 1024);
  ASSERT_EQ(sendTo(a, bAt, "ZENTAROK_DISCOVER_V1"), NetStatus::Ok);
  auto datagram = receiveFrom(backgroundContext(), b, big, in(2000));
  ASSERT_EQ(datagram.Status, NetStatus::Ok);
  EXPECT_EQ(datagram.From, aAt);
  EXPECT_EQ(std::string(big.data(), datagram.Length), "ZENTAROK_DISCOVER_V1");
  EXPECT_FALSE(datagram.Truncated);

  // An empty datagram is a datagram, not an end of stream.
  ASSERT_EQ(sendTo(b, aAt, ""), NetStatus::Ok);
  datagram = receiveFrom(backgroundContext(), a, big, in(2000));
  EXPECT_EQ(datagram.Status, NetStatus::Ok);
  EXPECT_EQ(datagram.Length, 0u);
  EXPECT_EQ(datagram.From, bAt);

  const std::string longer(600, 'L');
  ASSERT_EQ(sendTo(a, bAt, longer), NetStatus::Ok);
  datagram = receiveFrom(backgroundContext(), b, big, in(2000));
  EXPECT_EQ(datagram.Length, 600u);
  EXPECT_FALSE(datagram.Truncated);

  // Into a 512-byte buffer the same datagram is flagged, and it does not linger as a second one.
  std::vector<char> small(512);
  ASSERT_EQ(sendTo(a, bAt, longer), NetStatus::Ok);
  ASSERT_EQ(sendTo(a, bAt, "next"), NetStatus::Ok);
  datagram = receiveFrom(backgroundContext(), b, small, in(2000));
  EXPECT_EQ(datagram.Status, NetStatus::Ok);
  EXPECT_TRUE(datagram.Truncated);
  EXPECT_GT(datagram.Length, 512u);
  EXPECT_EQ(datagram.From, aAt);
  datagram = receiveFrom(backgroundContext(), b, small, in(2000));
  EXPECT_EQ(std::string(small.data(), datagram.Length), "next");
}

// A datagram to a port nobody holds may come back as an ICMP error (a reset on Windows): that ends
// one wait at most, and the socket goes on receiving.
TEST(UdpSocket, UnreachablePortDoesNotSpoilTheSocket) {
  Endpoint nobody;
  {
    const Socket gone = openUdp(Endpoint{kLoopback, 0});
    nobody = *localEndpoint(gone);
  }
  const Socket a = openUdp(Endpoint{kLoopback, 0});
  const Socket b = openUdp(Endpoint{kLoopback, 0});
  sendTo(a, nobody, "ZENTAROK_DISCOVER_V1");
  ASSERT_EQ(sendTo(b, *localEndpoint(a), "offer"), NetStatus::Ok);
  std::vector<char> buffer(64 * 1024);
  const auto until = in(2000);
  Datagram datagram;
  int failedWaits = 0;
  while (Clock::now() < until) {
    datagram = receiveFrom(backgroundContext(), a, buffer, until);
    if (datagram.Status == NetStatus::Ok) break;
    ++failedWaits;
  }
  ASSERT_EQ(datagram.Status, NetStatus::Ok);
  EXPECT_EQ(std::string(buffer.data(), datagram.Length), "offer");
  EXPECT_LE(failedWaits, 1);
}

TEST(UdpSocket, ReceiveWaitsForItsDeadline) {
  const Socket a = openUdp(Endpoint{kLoopback, 0});
  std::vector<char> buffer(512);
  const auto start = Clock::now();
  EXPECT_EQ(receiveFrom(backgroundContext(), a, buffer, in(300)).Status, NetStatus::TimedOut);
  EXPECT_GE(since(start).count(), 295);
  EXPECT_LT(since(start).count(), within(Millis(300), Millis(500)));
}
#ifdef _WIN32
// A program we start (Edge) must never hold one of our sockets, or a port would stay taken after we
// let go of it: every kind of socket the layer makes is not inheritable.
TEST(WinsockBackend, SocketsAreNotInheritable) {
  const Socket listener = listenTcp(Endpoint{kLoopback, 0});
  ASSERT_TRUE(listener.valid());
  Socket client;
  ASSERT_EQ(connectTcp(backgroundContext(), *localEndpoint(listener), in(2000), client), NetStatus::Ok);
  const Socket udp = openUdp(Endpoint{kLoopback, 0});
  ASSERT_TRUE(udp.valid());
  const std::pair<const char*, const Socket*> sockets[] = {
      {"listener", &listener}, {"connected", &client}, {"datagram", &udp}};
  for (const auto& [what, socket] : sockets) {
    DWORD flags = 0;
    // GetHandleInformation: HANDLE_FLAG_INHERIT set when child processes inherit the handle.
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(socket->native()), &flags)) << what;
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << what;
  }
}

// Only a system that rejects the flag itself (WSAEINVAL) gets a socket made without it.
TEST(WinsockBackend, RetriesWithoutTheNoInheritFlagOnlyWhenTheFlagIsRejected) {
  const struct {
    int Error;
    bool Retry;
  } cases[] = {{WSAEINVAL, true},
               {WSAENOBUFS, false},
               {WSAEMFILE, false},
               {WSAEAFNOSUPPORT, false},
               {WSAEPROVIDERFAILEDINIT, false},
               {WSANOTINITIALISED, false},
               {WSAEINVALIDPROVIDER, false},
               {0, false}};
  for (const auto& c : cases) EXPECT_EQ(sockio::retryWithoutNoInherit(c.Error), c.Retry) << c.Error;
}
#endif

}  // namespace
