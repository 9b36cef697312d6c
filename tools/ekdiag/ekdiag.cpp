// ekdiag command dispatch and the output helpers every command shares.
#include "ekdiag.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_texts.h"

namespace {
// Strips --lang from the arguments, then runs the command whose table name equals the first word
// left, handing it the remaining words and the chosen language. The command's return value becomes
// the result of ekdiagMain. Refusals made here go through usageError, so they give exit code 2
// with the usage on stderr.
struct Command {
  const char* Name;
  int (*Run)(const Args&, const Say&);
};

constexpr Command kCommands[] = {
    {"probe", runProbe},   {"find", runFind},     {"targets", runTargets},
    {"record", runRecord}, {"doctor", runDoctor}, {"pair", runPair},
};
}  // namespace

void printJson(const nlohmann::ordered_json& object) {
  // The default error handler of dump throws on invalid UTF-8, which would lose the whole line.
  std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  std::cout.flush();
}

int usageError(const std::string& sentence, const Say& say) {
  std::cerr << sentence << '\n' << usageText(say) << '\n';
  return kExitUsage;
}

int ekdiagMain(const Args& args) {
  // --lang applies to every command, wherever it stands; the sentences before it is read are Turkish.
  Say say{Language::Turkish};
  Args rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--lang") {
      rest.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) return usageError(needsValueText(args[i], say), say);
    const std::string& value = args[++i];
    if (value != "tr" && value != "en") return usageError(languageValueText(say), say);
    // A repeated --lang overrides the earlier one.
    say = Say{value == "en" ? Language::English : Language::Turkish};
  }
  if (rest.empty()) return usageError(noCommandText(say), say);
  for (const auto& command : kCommands) {
    if (rest[0] == command.Name) return command.Run(Args(rest.begin() + 1, rest.end()), say);
  }
  return usageError(unknownCommandText(rest[0], say), say);
}
