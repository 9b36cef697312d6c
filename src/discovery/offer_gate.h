// Which announced offers are probed, and with what limits: the one rule for the search's sweep and
// the watch's discovery round alike.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "discovery/discovery.h"
#include "discovery/probe.h"

// Offers are probed one after another by their one reader (findMain, or the watch's round), so a
// sender must not be able to spend that reader's time on them. An honest register answers each
// discovery datagram that reaches it once, so a sender gets at most as many offers probed as
// datagrams were sent that could reach it; the rest are a flood and are dropped unprobed. A sender's
// first offer is probed at once; its repeats wait on the gate's list until the reader has no first
// offer waiting, so spoofed senders repeating themselves cannot push a real register's offer past the
// deadline. A repeat is still worth its probe after a failure before any response (a lost or reset
// connection, a first answer too slow): a real register keeps its chance then. A sender that answered
// with the wrong status or page is not probed again.
struct OfferGate {
  enum class Turn { Now, Later, Never };

  // `datagrams`: how many discovery datagrams were sent that could reach one sender.
  explicit OfferGate(std::size_t datagrams) : PerSender(datagrams) {}

  // A newly arrived offer: probe it now, later (it is kept for nextDeferred), or never.
  Turn admit(const Pair& offer);
  // The oldest kept repeat whose sender is still worth a probe; nullopt when none is left. The
  // reader takes one only when no first offer waits.
  std::optional<Pair> nextDeferred();
  // Whether the sender may still be probed (it has not answered wrongly).
  bool stillWanted(const std::string& sender) const { return !Refused.contains(sender); }
  // A probe of the sender failed this way.
  void failed(const std::string& sender, const ProbeOutcome& outcome);

 private:
  std::size_t PerSender;
  std::map<std::string, std::size_t> Admitted{};
  std::set<std::string> Refused{};
  std::deque<Pair> Deferred{};
};

// An offer's sender is a candidate among many, probed with the short limits, unless it is the
// remembered address: that one is known, and gets a slow link's time as it does when probed itself.
ProbeLimits offerProbeLimits(const std::string& sender, const std::string& rememberedIP);
