// How a search's findings become one result: the merge of probe hits and offers, the choice of
// the register, and the Turkish sentence that says how it was found.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/address.h"
#include "discovery/discovery.h"
#include "texts/texts.h"

// The Turkish sentence of an outcome, as the status window and the log show it.
const char* scanMessage(ScanOutcome outcome);

// A result with its outcome and that outcome's sentence.
ScanResult scanResultOf(ScanOutcome outcome, Pair selected = {}, std::vector<Pair> found = {});

// Address text -> register, in address order.
using MergeTable = std::map<std::string, Pair, AddressOrder>;

// Stores a confirmed finding: a named entry replaces an unnamed one for the same address, and of
// two named ones the first stays. Items without an address are ignored.
void mergeFinding(MergeTable& table, const Pair& item);

// True when the two names are equal under Unicode simple case folding.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// The result for the merged findings: the remembered name first (case-insensitive, announced name
// kept), else the only one, else none or several with no selection. Of two or more registers under
// the remembered name (a cloned backup PC, a test install), the remembered address wins when it is
// one of them, else the first in address order; all of them are named in Namesakes.
ScanResult selectRegister(const MergeTable& table, const std::string& savedName,
                          const std::string& savedIP = {});

// The register a result connects to, as it is remembered: the selection itself, except that one found
// again at the remembered address without a name (by the sweep alone: its first answer lost after a
// restart, its offer late or blocked) keeps the remembered name, or the next change of address would
// leave the search without its name step. Found elsewhere without a name it may be another machine,
// and a typed address is remembered without a name by rule.
Pair rememberedAs(const ScanResult& result, const Pair& saved);
