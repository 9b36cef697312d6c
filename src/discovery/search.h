// The main-register search: remembered address, remembered name through the resolver, then the
// parallel sweep of the local /24 networks merged with the UDP offers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/offer.h"
#include "discovery/probe.h"
#include "discovery/scan_targets.h"
#include "discovery/search_report.h"
#include "os/context.h"
#include "os/ip_address.h"
#include "os/task_group.h"

inline constexpr int kMaxProbeWorkers = 48;
inline constexpr Millis kSweepTimeout{11000};
// The name lookup's share of a search, both forms together; the probes of its answers come after.
inline constexpr Millis kNameLookupLimit{2000};

// Where a search looks. The program uses the defaults; tests point it at loopback servers.
struct SearchSetup {
  int HttpPort = kRegisterHttpPort;
  int UdpPort = kDiscoveryPort;
  std::function<ScanTargets()> Targets;  // empty: networkIPs
  // Empty: lookupPairedHost. Handed a child of the search's context that ends after kNameLookupLimit.
  std::function<std::vector<std::string>(const Context&, const std::string&)> Lookup;
  ThreadStarter StartThread;  // empty: std::thread
  SearchObserver Observer;  // empty in the program: nothing is reported
  // The remembered address has just had a try of its own that failed (the controller's re-check after
  // a network change): the search goes straight on to the name, and the address gets its second try
  // beside the sweep, as after a first try of the search's own that timed out.
  bool RememberedTried = false;
};

// A name lookup: the addresses of one name, in resolver order.
using HostResolver = std::function<std::vector<IpAddress>(const Context&, const std::string&)>;

// Addresses of the remembered machine name, plain and with ".local", private ones only, as
// canonical text, in resolver order (duplicates kept). Empty, with no lookup, when the name is not
// a plain host label. `resolve` is the system's resolver when empty.
std::vector<std::string> lookupPairedHost(const Context& context, const std::string& name,
                                          const HostResolver& resolve = {});

// Finds the main register: the remembered address with the known-address limits (when that timed
// out, its second try runs beside the sweep), the remembered name's lookup within kNameLookupLimit,
// then the sweep. Every task it starts has ended when it returns; it returns within about 300 ms of
// the sweep's 11 s deadline (or of the caller's context ending) at the latest.
ScanResult findMain(const Context& context, const std::string& savedName, const std::string& savedIP);
ScanResult findMain(const Context& context, const std::string& savedName, const std::string& savedIP,
                    const SearchSetup& setup);
