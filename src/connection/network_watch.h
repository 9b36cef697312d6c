// Telling a real network change from noise: the set of this PC's private IPv4 addresses, compared
// between looks, with a short settle time so that one adapter change leads to one reaction.
#pragma once

#include <string>
#include <vector>

#include "os/context.h"
#include "os/interfaces.h"

// How often the address set is compared where the system's change notifications are not heard
// (Wine delivers none), and how long a seen change settles before the program reacts to it.
inline constexpr Millis kNetworkPollInterval{1000};
inline constexpr Millis kNetworkPollIntervalNotified{10000};
inline constexpr Millis kNetworkSettleTime{300};

// "address/mask" for every private IPv4 address in use (Preferred) of an interface that is up
// (loopback and 127.0.0.0/8 left out), sorted and unique: two equal sets are the same network as far as the
// search is concerned, whatever order the system lists the adapters in.
std::vector<std::string> privateAddressSet(const std::vector<InterfaceRecord>& interfaces);

// What the watch has seen. Seen follows every look; Reacted is the set the program last acted on
// (the one it started with, at first).
struct NetworkWatch {
  std::vector<std::string> Seen;
  std::vector<std::string> Reacted;
};

NetworkWatch startWatch(const std::vector<std::string>& addresses);
// A look (a poll, or a notification): true when the set differs from the last look, which is the
// moment to (re)start the settle time. A burst keeps restarting it and so ends in one reaction.
bool noticeAddresses(NetworkWatch& watch, const std::vector<std::string>& addresses);
// The settle time is over: true when the set now differs from the one last acted on, and it becomes
// that set. A change that came and went meanwhile (a link flap of a moment) asks for nothing.
bool settleAddresses(NetworkWatch& watch, const std::vector<std::string>& addresses);
