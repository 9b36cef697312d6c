// Resolving the remembered machine name: the plain name, then its ".local" form.
#include "discovery/search.h"
#include "os/resolver.h"

std::vector<std::string> lookupPairedHost(const Context& context, const std::string& name) {
  std::vector<std::string> addresses;
  if (!hostLabel(name)) return addresses;
  for (const auto& candidate : {name, name + ".local"}) {
    for (const auto& address : resolveHost(context, candidate)) {
      const auto v4 = ipv4Of(address);
      if (v4 && privateIP(*v4)) addresses.push_back(ipv4Text(*v4));
    }
  }
  return addresses;
}
