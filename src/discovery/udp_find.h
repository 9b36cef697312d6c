// The UDP discovery exchange: one datagram to every broadcast and host address, then 2.5 s of
// listening for offers, each handed to the search as (announced name, sender's address).
#pragma once

#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/offer.h"
#include "os/bounded_queue.h"
#include "os/context.h"

inline constexpr Millis kListenWindow{2500};
inline constexpr Millis kReadSlice{300};

// Returns after the listening window, when the context ends (noticed before each 300 ms wait and
// while a delivery waits; the sends are not interrupted), or at once when no socket can be opened.
void udpFind(const Context& context, const std::vector<std::string>& broadcasts,
             const std::vector<std::string>& hosts, BoundedQueue<Pair>& results, int port = kDiscoveryPort);
