// Address rules: the private-address rule, our address-text parser, typed-address checks and machine-name labels.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "discovery/address.h"
#include "test_helpers.h"

namespace {

TEST(PrivateIP, FollowsTheRangesAndTheOneLoopbackAddress) {
  struct Case {
    IpAddress Address;
    bool Private;
  };
  const Case cases[] = {
      {v4(10, 0, 0, 0), true},
      {v4(10, 255, 255, 255), true},
      {v4(11, 0, 0, 1), false},
      {v4(172, 15, 0, 1), false},
      {v4(172, 16, 0, 1), true},
      {v4(172, 31, 255, 255), true},
      {v4(172, 32, 0, 1), false},
      {v4(192, 168, 0, 1), true},
      {v4(192, 169, 0, 1), false},
      {v4(191, 168, 0, 1), false},
      {v4(127, 0, 0, 1), true},
      {v4(127, 0, 0, 2), false},
      {v4(127, 1, 0, 1), false},
      {v4(0, 0, 0, 0), false},
      {v4(169, 254, 1, 2), false},
      {v4(100, 64, 0, 1), false},
      {v4(8, 8, 8, 8), false},
      {mapped(10, 1, 2, 3), true},
      {mapped(127, 0, 0, 1), true},
      {mapped(8, 8, 8, 8), false},
      // ::1 and the IPv4-compatible ::10.1.2.3 are IPv6, not IPv4.
      {IpAddress{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, false},
      {IpAddress{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 2, 3}}, false},
      // Only the exact mapped prefix counts: 0xFF 0xFE is not it.
      {IpAddress{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 10, 1, 2, 3}}, false},
      {IpAddress{}, false},
      {IpAddress{{10, 1, 2}}, false},
      {IpAddress{{10, 1, 2, 3, 4}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(privateIP(c.Address), c.Private) << testing::PrintToString(c.Address.Bytes);
  }
  EXPECT_TRUE(privateIP(Ipv4Bytes{192, 168, 1, 20}));
  EXPECT_FALSE(privateIP(Ipv4Bytes{127, 0, 0, 2}));
}

TEST(Ipv4Text, IsDottedDecimalWithoutLeadingZeros) {
  EXPECT_EQ(ipv4Text({192, 168, 1, 20}), "192.168.1.20");
  EXPECT_EQ(ipv4Text({0, 0, 0, 0}), "0.0.0.0");
  EXPECT_EQ(ipv4Text({255, 255, 255, 255}), "255.255.255.255");
  EXPECT_EQ(ipv4Of(mapped(192, 168, 1, 20)), (Ipv4Bytes{192, 168, 1, 20}));
}

TEST(ParseIP, ReadsStandardIPv4AndIPv6Forms) {
  struct Case {
    const char* Text;
    std::vector<std::uint8_t> Bytes;
  };
  const Case cases[] = {
      {"192.168.1.20", {192, 168, 1, 20}},
      {"0.0.0.0", {0, 0, 0, 0}},
      {"255.255.255.255", {255, 255, 255, 255}},
      {"10.0.0.100", {10, 0, 0, 100}},
      {"::", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"::1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"fe80::", {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"2001:DB8:0:0:1:0:0:ab", {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xab}},
      {"2001:db8::1:0:0:ab", {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xab}},
      {"0001:0002:0003:0004:0005:0006:0007:0008", {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
      // "::" may stand for a single zero group, at either end.
      {"1:2:3:4:5:6:7::", {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0}},
      {"::2:3:4:5:6:7:8", {0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
      {"::ffff:192.168.1.20", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 168, 1, 20}},
      {"0:0:0:0:0:FFFF:10.0.0.5", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 5}},
      {"::10.1.2.3", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    auto parsed = parseIP(c.Text);
    ASSERT_TRUE(parsed.has_value()) << c.Text;
    EXPECT_EQ(parsed->Bytes, c.Bytes) << c.Text;
  }
}

TEST(ParseIP, RejectsMalformedText) {
  const char* cases[] = {
      "",
      " 192.168.1.20",  // parseIP itself does not trim
      "192.168.1",
      "192.168.1.20.1",
      "192.168.1.256",
      "192.168.1.1000",
      "192.168.001.102",
      "192.168.1.05",
      "00.1.2.3",
      "192.168.1.102:8787",
      "192.168.1.",
      ".192.168.1.2",
      "192..168.1",
      "+1.2.3.4",
      "1.2.3.-4",
      "0x7f.0.0.1",
      "1.2.3.4 ",
      "3232235796",  // one decimal number, read by some parsers as an address
      "::ffff:192.168.1.20%eth0",
      "fe80::1%1",
      ":::",
      "1::2::3",
      "::1::",
      ":1:2:3:4:5:6:7",
      "1:2:3:4:5:6:7:",
      "1:2:3:4:5:6:7",
      "1:2:3:4:5:6:7:8:9",
      "1:2:3:4:5:6:7:8::",
      "::1:2:3:4:5:6:7:8",
      "12345::1",
      "g::1",
      "::ffff:192.168.01.20",
      "::ffff:192.168.1",
      "::192.168.1.2:1",  // a dotted part must come last
      "1.2.3.4::",
      "1:2:3:4:5:6:7:1.2.3.4",  // dotted tail counts as two groups: nine in all
      "[::1]",
      "kasa",
  };
  for (const char* text : cases) EXPECT_FALSE(parseIP(text).has_value()) << '"' << text << '"';
}

TEST(ParseManualIP, TrimsChecksAndCanonicalises) {
  struct Case {
    std::string Text;
    std::optional<std::string> Result;
  };
  const Case cases[] = {
      {"192.168.1.102", "192.168.1.102"},
      {"  192.168.1.102  ", "192.168.1.102"},
      {"192.168.1.102\r\n", "192.168.1.102"},
      {"\t192.168.1.102\n", "192.168.1.102"},
      {"\v\f10.0.0.1\v", "10.0.0.1"},
      {"\xC2\xA0" "192.168.1.102" "\xC2\xA0", "192.168.1.102"},          // U+00A0 no-break space
      {"\xE3\x80\x80" "10.1.1.1" "\xE2\x80\xAF", "10.1.1.1"},            // U+3000, U+202F
      {"\xC2\x85" "172.16.0.1" "\xE2\x80\xA8\xE2\x80\x8A", "172.16.0.1"},  // U+0085, U+2028, U+200A
      {"::ffff:10.0.0.5", "10.0.0.5"},
      {"::ffff:192.168.1.20", "192.168.1.20"},
      {"127.0.0.1", "127.0.0.1"},
      {"", std::nullopt},
      {" \t\r\n", std::nullopt},
      {"192.168.001.102", std::nullopt},
      {"192.168.1.102:8787", std::nullopt},
      {"::ffff:192.168.1.20%eth0", std::nullopt},
      {"8.8.8.8", std::nullopt},
      {"127.0.0.2", std::nullopt},
      {"::1", std::nullopt},
      {"::10.0.0.5", std::nullopt},  // IPv4-compatible, not mapped
      {"192.168.1.1 02", std::nullopt},
      {"192.168.1.102\xE2\x80\x8B", std::nullopt},  // U+200B zero-width space is not white space
      {"\xEF\xBB\xBF" "192.168.1.102", std::nullopt},  // nor is a byte-order mark
      {"\xC0\xA0" "192.168.1.102", std::nullopt},  // an overlong space is not a space
      {"192.168.1.102\xC2", std::nullopt},  // a cut-off sequence at the end stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseManualIP(c.Text), c.Result) << testing::PrintToString(c.Text);
  }
}

TEST(HostLabel, AcceptsOnlyShortAsciiLetterDigitHyphenNames) {
  struct Case {
    std::string Text;
    bool Accepted;
  };
  const Case cases[] = {
      {"KASA-1", true},
      {"kasa", true},
      {"7", true},
      {"-", true},
      {std::string(63, 'a'), true},
      {"", false},
      {std::string(64, 'a'), false},
      {"kasa_1", false},
      {"kasa.local", false},
      {"kasa 1", false},
      {"KAS\xC4\xB0", false},  // U+0130, capital I with dot
      {"\xC4\xB0", false},
      {"kasa\xFF", false},  // not UTF-8 at all
      {std::string("ka\0sa", 5), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostLabel(c.Text), c.Accepted) << testing::PrintToString(c.Text);
  }
}

}  // namespace

// The one address order: by text, byte by byte, as the register list and the sweep's hosts are
// documented; strict, so that two texts of one address stay two keys.
TEST(AddressOrder, OrdersByTextByteByByteAndKeepsEveryTextApart) {
  const std::vector<std::string> sorted{
      "",             "10.0.0.1",     "192.168.1.10", "192.168.1.100", "192.168.1.2",
      "192.168.1.20", "192.168.2.1",  "::ffff:192.168.1.10", "not an address"};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_FALSE(addressLess(sorted[i], sorted[i])) << sorted[i];
    for (std::size_t j = i + 1; j < sorted.size(); ++j) {
      EXPECT_TRUE(addressLess(sorted[i], sorted[j])) << sorted[i] << " < " << sorted[j];
      EXPECT_FALSE(addressLess(sorted[j], sorted[i])) << sorted[j] << " < " << sorted[i];
    }
  }
}
