// ekdiag pair: what "IP İLE BAĞLAN" does with a typed address, for setting up PCs without their
// screen (the installer's /KASA=): the same address rule, the same probe and time limit, and on
// success the pairing record saved by the program's own code, with no machine name.
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "command_texts.h"
#include "connection/data_folder.h"
#include "discovery/address.h"
#include "discovery/probe.h"
#include "discovery/probe_class.h"
#include "ekdiag.h"
#include "pair_save.h"
#include "typed_check.h"

namespace {
// The JSON's reasons, English words for scripts as `probe` gives them.
constexpr const char* kReasonNotPrivate = "not a private address";
constexpr const char* kReasonNotSaved = "pairing record not written";

int paired(const std::string& address) {
  printJson({{"address", address}, {"ok", true}, {"reason", "ok"}});
  return kExitOk;
}

int notPaired(const std::string& address, PairRefusal refusal, const ProbeOutcome& outcome, const Say& say) {
  const std::string reason = refusal == PairRefusal::NotPrivate ? kReasonNotPrivate
                             : refusal == PairRefusal::NotSaved ? kReasonNotSaved
                                                                : probeReason(outcome);
  printJson({{"address", address}, {"ok", false}, {"reason", reason}});
  std::cerr << notPairedText(address, refusal, outcome, say) << '\n';
  return kExitNotFound;
}
}  // namespace

int runPair(const Args& args, const Say& say) {
  if (args.size() != 1) return usageError(takesOneAddressText("pair", say), say);
  const std::optional<std::string> address = parseManualIP(args[0]);
  if (!address) return notPaired(args[0], PairRefusal::NotPrivate, {}, say);

  const ProbeOutcome outcome = checkTypedAddress(*address);
  if (!outcome.Ok) return notPaired(*address, PairRefusal::CheckFailed, outcome, say);
  if (!saveTypedPairing(appFolder(), *address))
    return notPaired(*address, PairRefusal::NotSaved, outcome, say);
  return paired(*address);
}
