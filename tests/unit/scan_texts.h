// How each search outcome reads, as the tests' oracle holds it: the one map from an outcome to its
// oracle key, for every test that checks a search's message.
#pragma once

#include <string>
#include <utility>

#include "discovery/discovery.h"
#include "oracle.h"

// Every outcome with the oracle's key for its text.
inline constexpr std::pair<ScanOutcome, const char*> kScanTextKeys[] = {
    {ScanOutcome::RememberedAddress, "msgRememberedAddress"},
    {ScanOutcome::RememberedName, "msgRememberedName"},
    {ScanOutcome::PairedFound, "msgPairedFound"},
    {ScanOutcome::SingleFound, "msgSingleFound"},
    {ScanOutcome::NoneFound, "msgNoneFound"},
    {ScanOutcome::SeveralFound, "msgSeveralFound"},
    {ScanOutcome::NoPrivateAddress, "msgNoPrivateAddress"},
    {ScanOutcome::ManualConfirmed, "msgManualConfirmed"},
    {ScanOutcome::ManualFailed, "msgManualFailed"},
};

inline std::string oracleScanText(ScanOutcome outcome) {
  for (const auto& [known, key] : kScanTextKeys) {
    if (known == outcome) return oracleText("texts", key);
  }
  return "<no oracle key for outcome " + std::to_string(static_cast<int>(outcome)) + ">";
}
