// The evidence of one doctor run assembled: from the facts the collector gathered (this PC's
// adapters, the search's result and every probe and offer it observed, the step times) to the one
// DiagnosisInput that the verdict and the report read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "doctor/diagnosis.h"
#include "os/interfaces.h"

// What the collector saw, as it saw it: no judgement yet.
struct GatheredFacts {
  std::vector<InterfaceRecord> Interfaces;
  Pair Searched;                          // the record the search started from (none with a typed address)
  std::optional<HostFinding> TypedCheck;  // ekdiag doctor --ip: the typed address's one check
  long long TypedMs = 0;
  ScanResult Result;
  std::optional<HostFinding> Remembered;  // the search's probe of the remembered address
  long long RememberedMs = 0;             // when that probe came back, from the search's start
  std::vector<HostFinding> NameAnswers;   // as the lookup gave them, repeats included
  std::map<std::string, ProbeOutcome> Sweep;
  std::vector<OfferFinding> Offers;
  bool OffersHeard = false;
  std::optional<long long> NameStartMs;   // when the name step began, from the search's start
  std::optional<long long> SweepStartMs;  // when the sweep began
  long long SearchMs = 0;
  std::size_t Targets = 0;  // the sweep's targets
  bool LookupUnanswered = false;
};

// The evidence for the verdict: the typed check in place of the remembered probe when an address was
// typed, each name answer once, the sweep in address order (addressLess), this PC's gateways, addresses and
// swept networks, and how far each step of the search got.
DiagnosisInput diagnosisInputOf(const GatheredFacts& facts);
