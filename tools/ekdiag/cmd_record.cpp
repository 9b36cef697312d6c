// ekdiag record: the pairing record as the program would load it from its data folder.
#include <nlohmann/json.hpp>

#include "command_texts.h"
#include "connection/data_folder.h"
#include "connection/pairing_record.h"
#include "doctor/doctor_json.h"
#include "ekdiag.h"

int runRecord(const Args& args, const Say& say) {
  if (!args.empty()) return usageError(takesNoArgumentsText("record", say), say);
  const std::string folder = appFolder();
  const Pair pair = loadPair(folder);
  printJson({{"dataFolder", folder}, {"machineName", pair.Name}, {"ip", pair.IP}});
  return kExitOk;
}
