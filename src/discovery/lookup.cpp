// Resolving the remembered machine name: the plain name, then its ".local" form.
#include "discovery/address.h"
#include "discovery/search.h"
#include "os/resolver.h"

// Collects the private IPv4 addresses behind a machine name, or nothing when hostLabel rejects it.
// Both forms are asked, through `resolve` if one is given; an address found under both appears
// twice.
std::vector<std::string> lookupPairedHost(const Context& context, const std::string& name,
                                          const HostResolver& resolve) {
  std::vector<std::string> addresses;
  if (!hostLabel(name)) return addresses;
  for (const auto& candidate : {name, name + ".local"}) {
    const auto answer = resolve ? resolve(context, candidate) : resolveHost(context, candidate);
    for (const auto& address : answer) {
      const auto v4 = ipv4Of(address);
      if (v4 && privateIP(*v4)) addresses.push_back(ipv4Text(*v4));
    }
  }
  return addresses;
}
