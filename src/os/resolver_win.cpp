// Blocking name lookup through GetAddrInfoW.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "os/resolver.h"
#include "os/wide_text.h"

namespace {
// WSAStartup is reference-counted and cheap to repeat; one call for the life of the process.
bool winsockReady() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}
}  // namespace

std::vector<IpAddress> resolveHostBlocking(const std::string& name) {
  if (!winsockReady()) return {};
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* list = nullptr;
  if (GetAddrInfoW(toWide(name).c_str(), nullptr, &hints, &list) != 0) return {};
  std::vector<IpAddress> addresses;
  for (const ADDRINFOW* entry = list; entry != nullptr; entry = entry->ai_next) {
    IpAddress address;
    if (entry->ai_family == AF_INET) {
      sockaddr_in v4{};
      std::memcpy(&v4, entry->ai_addr, sizeof v4);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v4.sin_addr);
      address.Bytes.assign(bytes, bytes + 4);
    } else if (entry->ai_family == AF_INET6) {
      sockaddr_in6 v6{};
      std::memcpy(&v6, entry->ai_addr, sizeof v6);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v6.sin6_addr);
      address.Bytes.assign(bytes, bytes + 16);
    } else {
      continue;
    }
    addresses.push_back(std::move(address));
  }
  FreeAddrInfoW(list);
  return addresses;
}
