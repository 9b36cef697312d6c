// ekdiag command dispatch and the output helpers every command shares.
#include "ekdiag.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

namespace {
struct Command {
  const char* Name;
  int (*Run)(const Args&);
};

constexpr Command kCommands[] = {
    {"probe", runProbe},
    {"find", runFind},
    {"targets", runTargets},
    {"record", runRecord},
    {"doctor", runDoctor},
    {"pair", runPair},
};

constexpr const char* kUsage =
    "usage: ekdiag probe ADDRESS [--port N] | targets | find [--name NAME] [--ip ADDRESS] | record |\n"
    "       doctor [--json] [--pause] [--lang tr|en] [--ip ADDRESS] | pair ADDRESS";
}  // namespace

void printJson(const nlohmann::ordered_json& object) {
  std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  std::cout.flush();
}

int usageError(const std::string& sentence) {
  std::cerr << sentence << '\n' << kUsage << '\n';
  return kExitUsage;
}

int ekdiagMain(const Args& args) {
  if (args.empty()) return usageError("ekdiag needs a command.");
  for (const auto& command : kCommands) {
    if (args[0] == command.Name) return command.Run(Args(args.begin() + 1, args.end()));
  }
  return usageError("Unknown command: " + args[0]);
}
