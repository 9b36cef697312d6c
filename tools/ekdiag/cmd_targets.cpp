// ekdiag targets: the sweep targets and broadcast addresses this computer's interfaces give.
#include "discovery/scan_targets.h"
#include <nlohmann/json.hpp>

#include "ekdiag.h"

int runTargets(const Args& args) {
  if (!args.empty()) return usageError("targets takes no arguments.");
  ScanTargets targets = networkIPs();
  printJson({{"hosts", targets.hosts}, {"broadcasts", targets.broadcasts}});
  return kExitOk;
}
