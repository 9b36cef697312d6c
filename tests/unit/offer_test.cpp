// Offer validation: what a datagram must look like, and from where, to name a register.
#include <gtest/gtest.h>

#include "discovery/offer.h"
#include "test_helpers.h"

namespace {
struct OfferCase {
  const char* Label;
  std::string Datagram;
  IpAddress Source;
  // nullopt means the datagram must be refused. Otherwise the name comes from the datagram and the
  // address from Source, as the text carries no address.
  std::optional<Pair> Expected;
};

// The prefix is 24 bytes, so a length of 512 adds 488 bytes of 'x' to the third field. A length
// under 24 would cut the prefix itself.
std::string offerOfLength(std::size_t length) {
  std::string text = "ZENTAROK_OFFER_V1|KASA1|";
  text.resize(length, 'x');
  return text;
}
}  // namespace

TEST(Offer, AcceptsOnlyExactThreeFieldOffersFromPrivateSenders) {
  const auto lan = v4(192, 168, 1, 20);
  IpAddress mapped{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 7}};
  const std::vector<OfferCase> cases = {
      {"empty third field", "ZENTAROK_OFFER_V1|KASA1|", lan, Pair{"KASA1", "192.168.1.20"}},
      {"third field kept out", "ZENTAROK_OFFER_V1|KASA-2|v3.1 anything", lan, Pair{"KASA-2", "192.168.1.20"}},
      {"mapped sender written as IPv4", "ZENTAROK_OFFER_V1|K|", mapped, Pair{"K", "10.0.0.7"}},
      {"exactly 512 bytes", offerOfLength(512), lan, Pair{"KASA1", "192.168.1.20"}},
      {"513 bytes", offerOfLength(513), lan, std::nullopt},
      {"two fields", "ZENTAROK_OFFER_V1|KASA1", lan, std::nullopt},
      {"four fields", "ZENTAROK_OFFER_V1|KASA1||", lan, std::nullopt},
      {"tag V2", "ZENTAROK_OFFER_V2|KASA1|", lan, std::nullopt},
      {"tag case", "zentarok_offer_v1|KASA1|", lan, std::nullopt},
      {"underscore in name", "ZENTAROK_OFFER_V1|KASA_1|", lan, std::nullopt},
      {"empty name", "ZENTAROK_OFFER_V1||", lan, std::nullopt},
      {"dotted name", "ZENTAROK_OFFER_V1|kasa.local|", lan, std::nullopt},
      {"invalid UTF-8 name", "ZENTAROK_OFFER_V1|KAS\xff|", lan, std::nullopt},
      {"line end after name", "ZENTAROK_OFFER_V1|KASA1\n|", lan, std::nullopt},
      {"empty datagram", "", lan, std::nullopt},
      {"our own discovery datagram", "ZENTAROK_DISCOVER_V1", lan, std::nullopt},
      {"public sender", "ZENTAROK_OFFER_V1|KASA1|", v4(8, 8, 8, 8), std::nullopt},
      {"loopback other than 127.0.0.1", "ZENTAROK_OFFER_V1|KASA1|", v4(127, 0, 0, 2), std::nullopt},
  };
  for (const auto& c : cases) {
    // Compares the whole optional, so a wrong name, a wrong address and an offer wrongly accepted
    // or refused all fail under the case's label.
    EXPECT_EQ(parseOffer(c.Datagram, c.Source), c.Expected) << c.Label;
  }
}

// The discovery datagram is the twenty ASCII bytes, without a terminating zero.
static_assert(kDiscoverDatagram == std::string_view("ZENTAROK_DISCOVER_V1", 20));
