// register-sim's UDP side, as the tests read it: the offer it answers with and the junk it can flood with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "register-sim/sim_options.h"

struct SimState;

// The discovery responder's loop, on a thread of its own until the state's Stop ends.
void udpLoop(SimState& state);

// The reply to one discovery datagram.
std::string simOffer(const SimOptions& options, std::uint16_t httpPort);

// Kinds of junk a register-sim can flood a searcher with, each one a datagram the offer rules drop:
// wrong or lower-case tag, two or four fields, empty, longer than 512 bytes, a name that is invalid
// UTF-8, holds a NUL or is 64 characters long, and a discovery datagram instead of an offer.
inline constexpr std::size_t kSimJunkKinds = 10;

// Junk datagram number `index` of a flood: the kinds in turn, oversized ones growing 513, 1472
// (one full Ethernet frame) and 9000 bytes (IP fragments) from cycle to cycle.
std::string simJunkOffer(std::size_t index);
