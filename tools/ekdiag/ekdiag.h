// ekdiag: technicians' diagnostic commands over the core. One JSON object on stdout per command, except
// `doctor`, which prints its text report unless given --json; a sentence on stderr when something fails,
// Turkish unless --lang en is given; exit 0 success, 1 not found / not confirmed, 2 usage error.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "texts/language.h"

using Args = std::vector<std::string>;

inline constexpr int kExitOk = 0;
inline constexpr int kExitNotFound = 1;
inline constexpr int kExitUsage = 2;

int ekdiagMain(const Args& args);

// One command each; args exclude the command word and --lang, whose language `say` speaks.
int runProbe(const Args& args, const Say& say);
int runFind(const Args& args, const Say& say);
int runTargets(const Args& args, const Say& say);
int runRecord(const Args& args, const Say& say);
int runDoctor(const Args& args, const Say& say);
int runPair(const Args& args, const Say& say);

// Writes the object as one line of UTF-8 JSON on stdout, keys in the order given (invalid bytes
// become U+FFFD).
void printJson(const nlohmann::ordered_json& object);

// Writes the sentence and the usage on stderr and returns kExitUsage.
int usageError(const std::string& sentence, const Say& say);
