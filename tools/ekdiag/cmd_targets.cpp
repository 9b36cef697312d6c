// ekdiag targets: the sweep targets and broadcast addresses this computer's interfaces give.
#include <nlohmann/json.hpp>

#include "command_texts.h"
#include "discovery/scan_targets.h"
#include "ekdiag.h"

int runTargets(const Args& args, const Say& say) {
  if (!args.empty()) return usageError(takesNoArgumentsText("targets", say), say);
  ScanTargets targets = networkIPs();
  printJson({{"hosts", targets.hosts}, {"broadcasts", targets.broadcasts}});
  return kExitOk;
}
