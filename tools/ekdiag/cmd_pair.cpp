// ekdiag pair: what "IP İLE BAĞLAN" does with a typed address, for setting up PCs without their
// screen (the installer's /KASA=): the same address rule, the same probe and time limit, and on
// success the pairing record saved by the program's own code, with no machine name.
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "connection/data_folder.h"
#include "connection/pairing_record.h"
#include "discovery/address.h"
#include "discovery/probe.h"
#include "discovery/probe_class.h"
#include "ekdiag.h"
#include "typed_check.h"

namespace {
// The reason when the typed text is refused before anything is sent, as `probe` words it.
constexpr const char* kReasonNotPrivate = "not a private address";
// savePair ignores write errors, as the program does; here the record is read back instead, since a
// technician pairing ten PCs must learn that this one kept nothing.
constexpr const char* kReasonNotSaved = "pairing record not written";

int paired(const std::string& address) {
  printJson({{"address", address}, {"ok", true}, {"reason", "ok"}});
  return kExitOk;
}

int notPaired(const std::string& address, const std::string& reason) {
  printJson({{"address", address}, {"ok", false}, {"reason", reason}});
  std::fprintf(stderr, "%s is not paired as the main register: %s.\n", address.c_str(), reason.c_str());
  return kExitNotFound;
}
}  // namespace

int runPair(const Args& args) {
  if (args.size() != 1) return usageError("pair takes one address.");
  const std::optional<std::string> address = parseManualIP(args[0]);
  if (!address) return notPaired(args[0], kReasonNotPrivate);

  const ProbeOutcome outcome = checkTypedAddress(*address);
  if (!outcome.Ok) return notPaired(*address, probeReason(outcome));

  // A typed address carries no machine name: the record forgets any earlier one, so the program's
  // searches skip the name step until a search selects a register that announces its name.
  const std::string folder = appFolder();
  savePair(folder, Pair{"", *address});
  const Pair saved = loadPair(folder);
  if (saved.IP != *address || !saved.Name.empty()) return notPaired(*address, kReasonNotSaved);
  return paired(*address);
}
