// Blocking name lookup through GetAddrInfoW.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "os/resolver.h"
#include "os/socket.h"
#include "os/socket_address.h"
#include "os/wide_text.h"

// Starts Winsock, then looks up the widened name for both address families; the stream hint keeps
// an address from repeating per socket type. Entries ipAddressOf cannot convert are skipped, and a
// failed startup or lookup gives an empty vector.
std::vector<IpAddress> resolveHostBlocking(const std::string& name) {
  if (!networkStartup()) return {};  // GetAddrInfoW needs Winsock started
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
