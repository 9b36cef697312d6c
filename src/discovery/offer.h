// The UDP discovery wire format: the datagram we send and the offer a main register answers with.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "discovery/discovery.h"
#include "os/ip_address.h"

inline constexpr std::string_view kDiscoverDatagram = "ZENTAROK_DISCOVER_V1";
inline constexpr std::string_view kOfferTag = "ZENTAROK_OFFER_V1";
inline constexpr int kDiscoveryPort = 48240;
// Longer datagrams are dropped whole, never cut short and examined.
inline constexpr std::size_t kMaxOfferBytes = 512;

// The offer as a Pair (announced name, sender's address), or nullopt when the sender is not a
// private address or the text is not exactly "ZENTAROK_OFFER_V1|<hostLabel name>|<anything but |>".
// The address always comes from the datagram's source, never from its text.
std::optional<Pair> parseOffer(std::string_view datagram, const IpAddress& source);
