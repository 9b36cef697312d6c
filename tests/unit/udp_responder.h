// A discovery responder of the tests' own on 127.0.0.1: counts the discovery datagrams it receives
// and answers them with scripted replies, optionally late.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "discovery/offer.h"
#include "os/context.h"
#include "os/socket.h"

struct UdpResponder {
  Socket Udp = openUdp(Endpoint{IpAddress{{127, 0, 0, 1}}, 0});
  std::vector<std::string> Replies;
  bool OneReplyEach = false;  // datagram i gets Replies[i] alone (none past the end), not all of them
  Millis Delay{0};            // how long after the datagram the replies leave
  Context Life = backgroundContext();
  std::atomic<int> DiscoveriesSeen = 0;
  std::thread Thread;

  explicit UdpResponder(std::vector<std::string> replies, bool oneReplyEach = false, Millis delay = Millis(0))
      : Replies(std::move(replies)), OneReplyEach(oneReplyEach), Delay(delay) {
    Thread = std::thread([this] {
      std::vector<char> buffer(2048);
      while (!done(Life)) {
        const auto got = receiveFrom(Life, Udp, buffer, Clock::now() + Millis(5000));
        if (got.Status != NetStatus::Ok) continue;
        if (std::string_view(buffer.data(), got.Length) != kDiscoverDatagram) continue;
        const auto index = static_cast<std::size_t>(DiscoveriesSeen++);
        if (Delay.count() > 0 && !sleepFor(Life, Delay)) return;
        if (!OneReplyEach) {
          for (const auto& reply : Replies) sendTo(Udp, got.From, reply);
        } else if (index < Replies.size()) {
          sendTo(Udp, got.From, Replies[index]);
        }
      }
    });
  }
  UdpResponder(const UdpResponder&) = delete;
  UdpResponder& operator=(const UdpResponder&) = delete;
  ~UdpResponder() {
    cancel(Life);
    Thread.join();
  }
  int port() const { return localEndpoint(Udp)->Port; }
};
