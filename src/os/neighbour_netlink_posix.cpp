// rtnetlink exchanges for the neighbour table: the dump, its parser, and restarting one resolution.
#include "os/neighbour_netlink.h"

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Every wait on the kernel's answer is bounded: it answers at once, or something is badly wrong.
constexpr long kReplyWaitMicros = 500 * 1000;
// The states with a usable hardware address (the kernel's NUD_VALID, which it keeps to itself).
constexpr unsigned kValidStates = NUD_PERMANENT | NUD_NOARP | NUD_REACHABLE | NUD_PROBE | NUD_STALE | NUD_DELAY;

// A netlink socket to the kernel, closed with the object.
class RouteSocket {
 public:
  // A failed socket() leaves fd_ negative, so callers check open() before they send or receive.
  RouteSocket() : fd_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    if (fd_ < 0) return;
    // The wait goes in the microseconds field, which must stay below one million; a wait of a
    // second or more would have to fill the seconds field too.
    timeval wait{0, kReplyWaitMicros};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~RouteSocket() {
    if (fd_ >= 0) close(fd_);
  }
  RouteSocket(const RouteSocket&) = delete;
  RouteSocket& operator=(const RouteSocket&) = delete;

  bool open() const { return fd_ >= 0; }
  // The zeroed nl_pid addresses the kernel itself. A short send counts as failure, just like an
  // error.
  bool send(const void* message, std::size_t size) const {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return sendto(fd_, message, size, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
           static_cast<ssize_t>(size);
  }
  // One datagram from the kernel into `buffer`; its length, or -1 on an error or after the wait.
  ssize_t receive(std::vector<std::uint8_t>& buffer) const { return recv(fd_, buffer.data(), buffer.size(), 0); }

 private:
  int fd_;
};

// Sent as raw bytes, so the member order is the wire layout. The sizes 16, 12, 4 and 4 are
// multiples of netlink's 4-byte alignment and leave no padding between the members.
struct NeighbourRequest {
  nlmsghdr Header;
  ndmsg Message;
  rtattr DestinationHeader;
  std::uint8_t Destination[4];
};

// Zeroes the whole request, then sets a length that covers only the header and the ndmsg, 16 + 12
// = 28 bytes. The destination stays outside the message until addDestination extends it, which is
// how the dump goes out without one.
NeighbourRequest requestFor(std::uint16_t type, std::uint16_t flags) {
  NeighbourRequest request{};
  request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
  request.Header.nlmsg_type = type;
  request.Header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
  request.Header.nlmsg_seq = 1;
  request.Message.ndm_family = AF_INET;
  return request;
}

// Fills the attribute that already lies behind the ndmsg and grows the message over it: 28 + 8 =
// 36 bytes. Call it once, after requestFor, because it adds to the length set there.
void addDestination(NeighbourRequest& request, const Ipv4Bytes& address) {
  request.DestinationHeader.rta_type = NDA_DST;
  request.DestinationHeader.rta_len = RTA_LENGTH(sizeof request.Destination);
  std::memcpy(request.Destination, address.data(), sizeof request.Destination);
  request.Header.nlmsg_len = NLMSG_ALIGN(request.Header.nlmsg_len) + RTA_ALIGN(request.DestinationHeader.rta_len);
}

// The kernel's acknowledgement of a change: its error code, 0 for success, -1 when none came.
int acknowledgement(const RouteSocket& route) {
  std::vector<std::uint8_t> buffer(8192);
  const ssize_t length = route.receive(buffer);
  // The cast keeps the comparison signed; against an unsigned size, a length of -1 would turn into
  // a huge number and pass.
  if (length < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) return -1;
  nlmsghdr header;
  std::memcpy(&header, buffer.data(), sizeof header);
  if (header.nlmsg_type != NLMSG_ERROR) return -1;
  nlmsgerr error;
  std::memcpy(&error, buffer.data() + NLMSG_HDRLEN, sizeof error);
  // The kernel reports a negative errno, so negating it lets callers compare with constants such
  // as ENOENT.
  return -error.error;
}

// Walks the attributes behind one ndmsg and copies those it knows into the entry. What was read
// before a malformed attribute stays; hasAddress tells the caller whether an IPv4 destination was
// among it.
void readAttributes(const std::uint8_t* data, std::size_t size, long ticksPerSecond, NeighbourEntry& entry,
                    bool& hasAddress) {
  std::size_t offset = 0;
  while (offset + sizeof(rtattr) <= size) {
    rtattr attribute;
    std::memcpy(&attribute, data + offset, sizeof attribute);
    // A length of zero would never advance the offset and one past the end would read outside the
    // buffer. The check also keeps the subtraction for payloadSize from wrapping.
    if (attribute.rta_len < sizeof(rtattr) || offset + attribute.rta_len > size) return;
    const std::uint8_t* payload = data + offset + RTA_LENGTH(0);
    const std::size_t payloadSize = attribute.rta_len - RTA_LENGTH(0);
    if (attribute.rta_type == NDA_DST && payloadSize == 4) {
      std::memcpy(entry.Address.data(), payload, 4);
      hasAddress = true;
    } else if (attribute.rta_type == NDA_LLADDR) {
      entry.Hardware.assign(payload, payload + payloadSize);
    } else if (attribute.rta_type == NDA_CACHEINFO && payloadSize >= sizeof(nda_cacheinfo) && ticksPerSecond > 0) {
      nda_cacheinfo info;
      std::memcpy(&info, payload, sizeof info);
      // Widened before multiplying, since a 32-bit tick count times 1000 can overflow. At 100
      // ticks per second, 250 ticks become 2500 ms.
      entry.SinceConfirmed = Millis(static_cast<long long>(info.ndm_confirmed) * 1000 / ticksPerSecond);
    }
    // Attributes start on 4-byte boundaries: one with a 6-byte hardware address has length 10, and
    // the next begins 12 bytes on.
    offset += RTA_ALIGN(attribute.rta_len);
  }
}
}  // namespace

// Matches one exact state; NUD_NONE or a combination of bits yields "none". The returned literals
// live as long as the program, so they may be stored freely.
const char* neighbourStateName(std::uint16_t state) {
  switch (state) {
    case NUD_INCOMPLETE: return "incomplete";
    case NUD_REACHABLE: return "reachable";
    case NUD_STALE: return "stale";
    case NUD_DELAY: return "delay";
    case NUD_PROBE: return "probe";
    case NUD_FAILED: return "failed";
    case NUD_NOARP: return "noarp";
    case NUD_PERMANENT: return "permanent";
    default: return "none";
  }
}

// Tests bits rather than equality, strongest first, so a confirmed bit wins over a lingering one.
// Incomplete, failed and empty states fall through to Unresolved.
NeighbourFreshness neighbourFreshness(std::uint16_t state) {
  if ((state & (NUD_REACHABLE | NUD_PERMANENT)) != 0) return NeighbourFreshness::Confirmed;
  // A no-ARP entry (point-to-point links) was never resolved, so it proves no more than a stale one.
  if ((state & (NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_NOARP)) != 0) return NeighbourFreshness::Lingering;
  return NeighbourFreshness::Unresolved;
}

NeighbourDumpPart parseNeighbourMessages(const std::uint8_t* data, std::size_t size, long ticksPerSecond) {
  NeighbourDumpPart part;
  std::size_t offset = 0;
  while (offset + NLMSG_HDRLEN <= size) {
    nlmsghdr header;
    std::memcpy(&header, data + offset, sizeof header);
    // The same guard as for attributes: the message must hold its own header and end inside the
    // datagram, otherwise the rows gathered so far are returned with Done still false.
    if (header.nlmsg_len < NLMSG_HDRLEN || offset + header.nlmsg_len > size) break;
    if (header.nlmsg_type == NLMSG_DONE) {
      part.Done = true;
      break;
    }
    if (header.nlmsg_type == NLMSG_ERROR) {
      part.Failed = true;
      break;
    }
    if (header.nlmsg_type == RTM_NEWNEIGH && header.nlmsg_len >= NLMSG_LENGTH(sizeof(ndmsg))) {
      ndmsg message;
      std::memcpy(&message, data + offset + NLMSG_HDRLEN, sizeof message);
      NetlinkNeighbour row;
      bool hasAddress = false;
      const std::size_t attributes = NLMSG_LENGTH(sizeof(ndmsg));
      const std::size_t attributesAt = offset + NLMSG_ALIGN(attributes);
      if (message.ndm_family == AF_INET && attributesAt <= offset + header.nlmsg_len) {
        readAttributes(data + attributesAt, offset + header.nlmsg_len - attributesAt, ticksPerSecond, row.Entry,
                       hasAddress);
      }
      // A row without an IPv4 destination names no neighbour and is dropped.
      if (hasAddress) {
        row.InterfaceIndex = message.ndm_ifindex;
        row.KernelState = message.ndm_state;
        row.Entry.State = neighbourStateName(message.ndm_state);
        // Resolved and Freshness answer different questions: a stale entry has a usable hardware
        // address, so it is Resolved, yet only Lingering.
        row.Entry.Resolved = (message.ndm_state & kValidStates) != 0;
        row.Entry.Freshness = neighbourFreshness(message.ndm_state);
        part.Rows.push_back(std::move(row));
      }
    }
    offset += NLMSG_ALIGN(header.nlmsg_len);
  }
  return part;
}

// All or nothing: a timeout, a refusal or a receive error in the middle discards the rows already
// collected, so a partial table is never taken for the whole one.
std::optional<std::vector<NetlinkNeighbour>> dumpNeighbours() {
  RouteSocket route;
  if (!route.open()) return std::nullopt;
  const NeighbourRequest request = requestFor(RTM_GETNEIGH, NLM_F_DUMP);
  if (!route.send(&request, request.Header.nlmsg_len)) return std::nullopt;
  // If sysconf fails it gives -1, and readAttributes then leaves SinceConfirmed untouched instead
  // of dividing by it.
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  std::vector<NetlinkNeighbour> rows;
  std::vector<std::uint8_t> buffer(32768);
  // A dump arrives in several datagrams; each is awaited for at most kReplyWaitMicros.
  for (;;) {
    const ssize_t length = route.receive(buffer);
    if (length <= 0) return std::nullopt;
    NeighbourDumpPart part = parseNeighbourMessages(buffer.data(), static_cast<std::size_t>(length), ticksPerSecond);
    if (part.Failed) return std::nullopt;
    for (auto& row : part.Rows) rows.push_back(std::move(row));
    if (part.Done) return rows;
  }
}

bool restartResolution(const Ipv4Bytes& address, int index) {
  RouteSocket route;
  if (!route.open()) return false;
  NeighbourRequest forget = requestFor(RTM_DELNEIGH, NLM_F_ACK);
  forget.Message.ndm_ifindex = index;
  addDestination(forget, address);
  if (!route.send(&forget, forget.Header.nlmsg_len)) return false;
  // This answer has to be read before the next request goes out. Both requests carry sequence
  // number 1 and acknowledgement does not compare it, so an unread reply would be taken for the
  // second one's.
  const int forgotten = acknowledgement(route);
  // ENOENT means there was no entry to forget, which is just as good a start for the new
  // resolution.
  if (forgotten != 0 && forgotten != ENOENT) return false;
  // NTF_USE creates the entry afresh and starts its resolution, without sending anything else.
  NeighbourRequest ask = requestFor(RTM_NEWNEIGH, NLM_F_ACK | NLM_F_CREATE);
  ask.Message.ndm_ifindex = index;
  ask.Message.ndm_flags = NTF_USE;
  ask.Message.ndm_state = NUD_NONE;
  addDestination(ask, address);
  return route.send(&ask, ask.Header.nlmsg_len) && acknowledgement(route) == 0;
}
