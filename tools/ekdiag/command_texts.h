// ekdiag's sentences on stderr, Turkish by default and English with --lang en. The commands' JSON
// keeps its English words (reasons, codes): scripts read those.
#pragma once

#include <string>

#include "discovery/probe.h"
#include "texts/language.h"

std::string usageText(const Say& say);
std::string noCommandText(const Say& say);
std::string unknownCommandText(const std::string& command, const Say& say);
std::string unknownOptionText(const std::string& command, const std::string& option, const Say& say);
std::string needsValueText(const std::string& option, const Say& say);
std::string languageValueText(const Say& say);
std::string takesNoArgumentsText(const std::string& command, const Say& say);
std::string takesOneAddressText(const std::string& command, const Say& say);
std::string needsAddressText(const std::string& command, const Say& say);
std::string portRangeText(const Say& say);
std::string typedAddressFormText(const Say& say);

// find: no register selected, with the program's own message.
std::string notSelectedText(const std::string& message, const Say& say);
// probe: the address (and port) is not the register, and why.
std::string notConfirmedText(const std::string& address, int port, const ProbeOutcome& outcome,
                             const Say& say);

// pair: why the address was not paired.
enum class PairRefusal { NotPrivate, CheckFailed, NotSaved };
std::string notPairedText(const std::string& address, PairRefusal refusal, const ProbeOutcome& outcome,
                          const Say& say);
