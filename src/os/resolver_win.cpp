// Blocking name lookup through GetAddrInfoW.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "os/resolver.h"
#include "os/socket_address.h"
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
    if (auto address = ipAddressOf(*entry->ai_addr)) addresses.push_back(std::move(*address));
  }
  FreeAddrInfoW(list);
  return addresses;
}
