// The pairing record that remembers the main register between runs (AnaKasa.json in the data folder),
// with the older two-line AnaKasa.txt read as a fallback and never written.
#pragma once

#include <string>
#include <string_view>

#include "discovery/discovery.h"

// The remembered register: the JSON record first, then AnaKasa.txt when that gave no address.
// Never fails: missing or damaged files contribute nothing.
Pair loadPair(const std::string& dataFolder);

// Creates the folder (0700) and replaces AnaKasa.json with the serialised pair, waiting a moment for
// a program that holds the record (replaceFileAtomically). A write that still fails leaves the
// previous record whole, is logged, and returns false; the program goes on either way.
bool savePair(const std::string& dataFolder, const Pair& pair);

// The record's exact bytes: four LF-separated lines, no trailing newline:
//   {
//     "machineName": "<Name>",
//     "ip": "<IP>"
//   }
std::string serializePair(const Pair& pair);

// Decodes a JSON record into `into`: top-level keys machineName and ip (matched case-insensitively),
// later duplicates win, null or a value of the wrong type leaves the field. One leading UTF-8
// byte-order mark is skipped; text that is not a valid JSON object after it changes nothing at all.
void decodePairJson(std::string_view text, Pair& into);

// Applies the legacy two-line text: one leading UTF-8 byte-order mark skipped, CRs dropped, line 1 through parseManualIP into IP when accepted,
// a line 2 shorter than 64 bytes trimmed into Name (even when line 1 was rejected).
void applyLegacyRecord(std::string_view text, Pair& into);
