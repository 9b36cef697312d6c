// The discovery datagram alone, for the watch after a loss: sent to the given broadcast addresses
// (none of the search's host addresses), with each offer handed on as it comes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/offer.h"
#include "os/context.h"

// Sends the datagram to `broadcasts` and hands each offer, not yet verified, to `offer` while the
// listening goes on, so a register that answers is taken at once. Returns when the listening window
// is over or the context ends (`offer` may cancel it); at once without broadcasts, or when no thread
// can be had for the listener.
void discoverOffers(const Context& context, const std::vector<std::string>& broadcasts,
                    const std::function<void(const Pair&)>& offer, int port = kDiscoveryPort);
