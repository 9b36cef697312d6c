// ekdiag find: one whole search as the program runs it, from the remembered register or from the
// name and address given.
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_texts.h"
#include "connection/data_folder.h"
#include "connection/pairing_record.h"
#include "connection/time_limits.h"
#include "discovery/search.h"
#include "doctor/doctor_json.h"
#include "ekdiag.h"

int runFind(const Args& args, const Say& say) {
  std::optional<std::string> name;
  std::optional<std::string> ip;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return usageError(needsValueText(args[i], say), say);
    if (args[i] == "--name") {
      name = args[i + 1];
    } else if (args[i] == "--ip") {
      ip = args[i + 1];
    } else {
      return usageError(unknownOptionText("find", args[i], say), say);
    }
  }
  Pair saved;
  if (name || ip) {
    saved = Pair{name.value_or(""), ip.value_or("")};
  } else {
    saved = loadPair(appFolder());
  }

  const auto started = Clock::now();
  const auto result = findMain(withTimeout(backgroundContext(), kSearchTimeout), saved.Name, saved.IP);
  const auto elapsed = std::chrono::duration_cast<Millis>(Clock::now() - started).count();

  auto found = nlohmann::ordered_json::array();
  for (const auto& pair : result.Found) found.push_back(pairJson(pair));
  printJson({{"found", found},
             {"selected", pairJson(result.Selected)},
             // Every verified register announcing the remembered name, when more than one does.
             {"namesakes", result.Namesakes},
             {"message", result.Message},
             {"elapsedMs", elapsed}});
  if (result.Selected.IP.empty()) {
    std::cerr << notSelectedText(result.Message, say) << '\n';
    return kExitNotFound;
  }
  return kExitOk;
}
