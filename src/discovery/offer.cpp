// Offer validation: three "|"-separated fields, the tag exact, the name a plain host label.
#include "discovery/offer.h"

#include <algorithm>

#include "discovery/address.h"

std::optional<Pair> parseOffer(std::string_view datagram, const IpAddress& source) {
  if (datagram.size() > kMaxOfferBytes || !privateIP(source)) return std::nullopt;
  if (std::count(datagram.begin(), datagram.end(), '|') != 2) return std::nullopt;
  const auto firstBar = datagram.find('|');
  const auto secondBar = datagram.find('|', firstBar + 1);
  const auto tag = datagram.substr(0, firstBar);
  const auto name = datagram.substr(firstBar + 1, secondBar - firstBar - 1);
  if (tag != kOfferTag || !hostLabel(name)) return std::nullopt;
  const auto sender = ipv4Of(source);  // privateIP above guarantees an IPv4 form
  if (!sender) return std::nullopt;
  return Pair{std::string(name), ipv4Text(*sender)};
}
