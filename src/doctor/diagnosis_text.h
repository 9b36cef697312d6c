// The findings' words: each code's stable name, and each finding's sentence in Turkish (for the
// technician) or English (for support), with the small forms every part of the report shares.
#pragma once

#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "doctor/diagnosis.h"
#include "texts/language.h"

// "connected-by-record", "port-filtered", ...: the code in the JSON and at the report's top.
const char* verdictName(VerdictCode code);

// Each finding's sentence, the cause and the next step naming the addresses, one paragraph each.
std::vector<std::string> verdictTexts(const Verdict& verdict, const DiagnosisInput& input, Language language);

// The paragraphs joined by a blank line.
std::string verdictText(const Verdict& verdict, const DiagnosisInput& input, Language language);

// "A, B and C" ("A, B ve C"), at most five addresses and then "and N more" ("ve N tane daha").
std::string addressList(const std::vector<std::string>& addresses, Language language = Language::English);

// "10.0 s" or "10,0 sn": tenths of a second as each language writes them.
std::string secondsText(long long ms, Language language);

// A text in double quotes, as the report quotes names and the program's own texts.
std::string quoted(const std::string& text);

// A register as every part of the report writes it: "192.168.1.20 (KASA)", the address alone without
// a name, "(KASA)" after "no address" without an address, "none" for neither.
std::string registerText(const Pair& pair, Language language);
