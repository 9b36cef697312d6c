// How each search outcome reads, as the tests' oracle holds it: the one map from an outcome to its
// oracle key, for every test that checks a search's message.
#pragma once

#include <string>

#include "discovery/discovery.h"
#include "oracle.h"

inline std::string oracleScanText(ScanOutcome outcome) {
  const char* key = "<unknown outcome>";
  switch (outcome) {
    case ScanOutcome::RememberedAddress: key = "msgRememberedAddress"; break;
    case ScanOutcome::RememberedName: key = "msgRememberedName"; break;
    case ScanOutcome::PairedFound: key = "msgPairedFound"; break;
    case ScanOutcome::SingleFound: key = "msgSingleFound"; break;
    case ScanOutcome::NoneFound: key = "msgNoneFound"; break;
    case ScanOutcome::SeveralFound: key = "msgSeveralFound"; break;
    case ScanOutcome::NoPrivateAddress: key = "msgNoPrivateAddress"; break;
    case ScanOutcome::ManualConfirmed: key = "msgManualConfirmed"; break;
    case ScanOutcome::ManualFailed: key = "msgManualFailed"; break;
  }
  return oracleText("texts", key);
}
