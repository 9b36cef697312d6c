// Endpoint and IpAddress to and from sockaddr_in / sockaddr_in6, one copy for both socket libraries.
// Only the headers differ between the two systems; the records and byte orders are the same.
#include "os/socket_address.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstdint>
#include <cstring>

namespace {
// Records are copied rather than cast, so none is read through a pointer to another record type.
template <typename Record>
int store(const Record& record, sockaddr_storage& storage) {
  std::memcpy(&storage, &record, sizeof record);
  return static_cast<int>(sizeof record);
}

template <typename Record, typename Source>
Record load(const Source& source) {
  Record record{};
  std::memcpy(&record, &source, sizeof record);
  return record;
}

template <typename Raw>
IpAddress bytesOf(const Raw& raw) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&raw);
  return IpAddress{{bytes, bytes + sizeof raw}};
}
}  // namespace

int toSockaddr(const Endpoint& endpoint, sockaddr_storage& storage) {
  std::memset(&storage, 0, sizeof storage);
  const std::size_t size = endpoint.Address.Bytes.size();
  if (size == 4) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(endpoint.Port);
    std::memcpy(&v4.sin_addr, endpoint.Address.Bytes.data(), size);
    return store(v4, storage);
  }
  if (size != 16) return 0;
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(endpoint.Port);
  std::memcpy(&v6.sin6_addr, endpoint.Address.Bytes.data(), size);
  return store(v6, storage);
}

Endpoint fromSockaddr(const sockaddr_storage& storage) {
  Endpoint endpoint;
  if (storage.ss_family == AF_INET) {
    const auto v4 = load<sockaddr_in>(storage);
    endpoint = {bytesOf(v4.sin_addr), ntohs(v4.sin_port)};
  } else if (storage.ss_family == AF_INET6) {
    const auto v6 = load<sockaddr_in6>(storage);
    endpoint = {bytesOf(v6.sin6_addr), ntohs(v6.sin6_port)};
  }
  return endpoint;
}

std::optional<IpAddress> ipAddressOf(const sockaddr& address) { return ipAddressOf(address, address.sa_family); }

std::optional<IpAddress> ipAddressOf(const sockaddr& address, int family) {
  if (family == AF_INET) return bytesOf(load<sockaddr_in>(address).sin_addr);
  if (family == AF_INET6) return bytesOf(load<sockaddr_in6>(address).sin6_addr);
  return std::nullopt;
}
