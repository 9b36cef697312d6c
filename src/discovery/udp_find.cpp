// UDP discovery exchange over one socket bound to 0.0.0.0:0.
#include "discovery/udp_find.h"

#include <vector>

#include "discovery/address.h"
#include "os/socket.h"

namespace {
constexpr int kSendBufferBytes = 4096;
// Receiving into a buffer far larger than any offer lets one rule cover both platforms: whatever
// is longer than an offer may be, truncated or not, is dropped whole.
constexpr std::size_t kReceiveBufferBytes = 64 * 1024;

std::optional<Endpoint> ipv4Endpoint(const std::string& text, int port) {
  const auto address = parseIP(text);
  if (!address) return std::nullopt;
  const auto v4 = ipv4Of(*address);
  if (!v4) return std::nullopt;
  return Endpoint{IpAddress{{v4->begin(), v4->end()}}, static_cast<std::uint16_t>(port)};
}

void sendDiscovery(const Socket& socket, const std::vector<std::string>& targets, int port) {
  for (const auto& target : targets) {
    // Send errors are expected (no route to 255.255.255.255 without a default route, say) and
    // must never stop the datagrams to the other targets.
    if (const auto to = ipv4Endpoint(target, port)) sendTo(socket, *to, kDiscoverDatagram);
  }
}
}  // namespace

void udpFind(const Context& context, const std::vector<std::string>& broadcasts,
             const std::vector<std::string>& hosts, BoundedQueue<Pair>& results, int port) {
  const auto socket = openUdp(Endpoint{IpAddress{{0, 0, 0, 0}}, 0}, UdpOptions{true, kSendBufferBytes});
  if (!socket.valid()) return;
  sendDiscovery(socket, broadcasts, port);
  sendDiscovery(socket, hosts, port);

  // The window opens after the last send; offers that came in meanwhile wait in the socket.
  const auto listenUntil = Clock::now() + kListenWindow;
  std::vector<char> buffer(kReceiveBufferBytes);
  while (Clock::now() < listenUntil) {
    if (done(context)) return;
    const auto datagram = receiveFrom(context, socket, buffer, Clock::now() + kReadSlice);
    if (datagram.Status != NetStatus::Ok || datagram.Truncated || datagram.Length > kMaxOfferBytes) continue;
    const auto offer = parseOffer(std::string_view(buffer.data(), datagram.Length), datagram.From.Address);
    if (offer && !results.push(context, *offer)) return;
  }
}
