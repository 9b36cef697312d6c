// Linux's neighbour dump as rtnetlink delivers it: states, freshness, confirmation age, and replies
// cut short or refused.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>

#include "os/neighbour_netlink.h"

namespace {
// Builds the bytes of one netlink reply, message by message, as the kernel lays them out.
class Reply {
 public:
  // Calls chain, so one buffer holds several messages in call order. An empty hardware address or
  // missing tick count leaves the whole attribute out instead of writing zeros.
  Reply& neighbour(std::uint8_t family, std::uint16_t state, std::vector<std::uint8_t> destination,
                   std::vector<std::uint8_t> hardware = {}, std::optional<std::uint32_t> confirmedTicks = {}) {
    const std::size_t start = begin(RTM_NEWNEIGH);
    ndmsg message{};
    message.ndm_family = family;
    message.ndm_ifindex = 7;
    message.ndm_state = state;
    append(&message, sizeof message);
    attribute(NDA_DST, destination.data(), destination.size());
    if (!hardware.empty()) attribute(NDA_LLADDR, hardware.data(), hardware.size());
    if (confirmedTicks) {
      nda_cacheinfo info{};
      info.ndm_confirmed = *confirmedTicks;
      attribute(NDA_CACHEINFO, &info, sizeof info);
    }
    finish(start);
    return *this;
  }
  // The payload is all zeros whatever the type, so only the message type tells an ended dump from
  // a refused one.
  Reply& control(std::uint16_t type) {
    const std::size_t start = begin(type);
    const std::uint8_t zeros[sizeof(nlmsgerr)] = {};
    append(zeros, sizeof zeros);
    finish(start);
    return *this;
  }
  std::vector<std::uint8_t> Bytes;

 private:
  // Returns an offset, not a pointer, because later appends can reallocate Bytes. The length field
  // stays zero until finish fills it in.
  std::size_t begin(std::uint16_t type) {
    const std::size_t start = Bytes.size();
    nlmsghdr header{};
    header.nlmsg_type = type;
    append(&header, sizeof header);
    return start;
  }
  // nlmsg_len is the first field of nlmsghdr, so its four bytes sit exactly at start. The length
  // includes padding: an IPv4 entry with kMac takes 16 + 12 + 8 + 12 = 48 bytes.
  void finish(std::size_t start) {
    const auto length = static_cast<std::uint32_t>(Bytes.size() - start);
    std::memcpy(Bytes.data() + start, &length, sizeof length);
  }
  // The length in the header covers the four header bytes and the data but not the padding: kMac
  // gives 10, though the attribute occupies 12 bytes.
  void attribute(std::uint16_t type, const void* data, std::size_t size) {
    rtattr header{static_cast<unsigned short>(RTA_LENGTH(size)), type};
    append(&header, sizeof header);
    append(data, size);
  }
  void append(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Bytes.insert(Bytes.end(), bytes, bytes + size);
    // Rounding the size of the whole buffer is enough because each append leaves it on a multiple
    // of four: 46 becomes 48, and 48 stays 48.
    Bytes.resize((Bytes.size() + 3) & ~std::size_t{3}, 0);  // NLMSG_ALIGN / RTA_ALIGN
  }
};

const std::vector<std::uint8_t> kMac{0x5a, 0x0b, 0x9c, 0x11, 0x22, 0x33};

TEST(NeighbourNetlink, DumpRowsWithStateAndConfirmationAge) {
  // The chain returns a reference to a temporary, so auto has to copy the Reply here; a reference
  // would dangle after this statement.
  const auto reply = Reply()
                         .neighbour(AF_INET, NUD_REACHABLE, {192, 168, 1, 20}, kMac, 250)
                         .neighbour(AF_INET6, NUD_REACHABLE, std::vector<std::uint8_t>(16, 0xfe), kMac)
                         .neighbour(AF_INET, NUD_STALE, {192, 168, 1, 1}, kMac)
                         .neighbour(AF_INET, NUD_FAILED, {192, 168, 1, 77})
                         .control(NLMSG_DONE);
  const auto part = parseNeighbourMessages(reply.Bytes.data(), reply.Bytes.size(), 100);
  EXPECT_TRUE(part.Done);
  EXPECT_FALSE(part.Failed);
  // An assertion, since the indexes below would run past the end of a shorter list. With the IPv6
  // message dropped, Rows[1] is the stale entry and Rows[2] the failed one.
  ASSERT_EQ(part.Rows.size(), 3u) << "the IPv6 row is not ours";
  const NeighbourEntry& reachable = part.Rows[0].Entry;
  EXPECT_EQ(reachable.Address, (Ipv4Bytes{192, 168, 1, 20}));
  EXPECT_EQ(reachable.Hardware, kMac);
  EXPECT_EQ(reachable.State, "reachable");
  EXPECT_EQ(reachable.Freshness, NeighbourFreshness::Confirmed);
  EXPECT_EQ(reachable.SinceConfirmed, Millis(2500)) << "250 ticks at 100 per second";
  EXPECT_EQ(part.Rows[0].InterfaceIndex, 7);
  EXPECT_EQ(part.Rows[1].Entry.Freshness, NeighbourFreshness::Lingering);
  EXPECT_TRUE(part.Rows[1].Entry.Resolved);
  // No NDA_CACHEINFO was sent for this entry, so the age must be absent; zero would read as
  // confirmed just now.
  EXPECT_EQ(part.Rows[1].Entry.SinceConfirmed, std::nullopt);
  EXPECT_EQ(part.Rows[2].Entry.State, "failed");
  EXPECT_FALSE(part.Rows[2].Entry.Resolved);
  EXPECT_EQ(part.Rows[2].Entry.Freshness, NeighbourFreshness::Unresolved);
}

TEST(NeighbourNetlink, EveryStateHasItsWordTrustAndFreshness) {
  struct Case {
    std::uint16_t State;
    const char* Word;
    NeighbourFreshness Freshness;
  };
  const Case cases[] = {
      {NUD_REACHABLE, "reachable", NeighbourFreshness::Confirmed},
      {NUD_PERMANENT, "permanent", NeighbourFreshness::Confirmed},
      {NUD_STALE, "stale", NeighbourFreshness::Lingering},
      {NUD_DELAY, "delay", NeighbourFreshness::Lingering},
      {NUD_PROBE, "probe", NeighbourFreshness::Lingering},
      {NUD_NOARP, "noarp", NeighbourFreshness::Lingering},
      {NUD_INCOMPLETE, "incomplete", NeighbourFreshness::Unresolved},
      {NUD_FAILED, "failed", NeighbourFreshness::Unresolved},
      {NUD_NONE, "none", NeighbourFreshness::Unresolved},
  };
  for (const Case& c : cases) {
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(neighbourStateName(c.State), c.Word);
    EXPECT_EQ(neighbourFreshness(c.State), c.Freshness) << c.Word;
  }
}

TEST(NeighbourNetlink, CutShortOrRefusedReplies) {
  auto reply = Reply().neighbour(AF_INET, NUD_REACHABLE, {192, 168, 1, 20}, kMac).neighbour(AF_INET, NUD_STALE, {192, 168, 1, 21}, kMac);
  // The second message is cut in the middle: the first still counts, the dump has not ended.
  const auto cut = parseNeighbourMessages(reply.Bytes.data(), reply.Bytes.size() - 6, 100);
  // Each message is 48 bytes, so 90 of 96 are passed and the second header promises six more than
  // are there.
  ASSERT_EQ(cut.Rows.size(), 1u);
  EXPECT_FALSE(cut.Done);
  const auto refused = Reply().control(NLMSG_ERROR);
  EXPECT_TRUE(parseNeighbourMessages(refused.Bytes.data(), refused.Bytes.size(), 100).Failed);
  // An attribute claiming more than its message holds ends the reading of that message's attributes.
  auto lying = Reply().neighbour(AF_INET, NUD_REACHABLE, {192, 168, 1, 20}, kMac);
  // Offset 16 + 12 = 28 is the first byte of the attribute's length, which was 8. On a
  // little-endian machine it now says 255 with 20 bytes left, so the destination is unreadable and
  // the entry yields no row.
  lying.Bytes[sizeof(nlmsghdr) + sizeof(ndmsg)] = 0xff;  // NDA_DST's length
  EXPECT_TRUE(parseNeighbourMessages(lying.Bytes.data(), lying.Bytes.size(), 100).Rows.empty());
}
}  // namespace
#endif
