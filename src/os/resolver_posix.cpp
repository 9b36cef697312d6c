// Blocking name lookup through getaddrinfo.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "os/resolver.h"
#include "os/socket_address.h"

// Looks the name up for both address families, with a stream hint so an address is not repeated
// per socket type, and keeps what ipAddressOf converts, in list order. A failed lookup gives an
// empty vector.
std::vector<IpAddress> resolveHostBlocking(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return {};
  std::vector<IpAddress> addresses;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    if (auto address = ipAddressOf(*entry->ai_addr)) addresses.push_back(std::move(*address));
  }
  freeaddrinfo(list);
  return addresses;
}
