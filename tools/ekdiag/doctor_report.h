// Everything `ekdiag doctor` learns in one run, gathered first and then written out as text or JSON.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "discovery/diagnosis.h"
#include "discovery/discovery.h"
#include "discovery/scan_targets.h"

// One IPv4 address of this PC and whether the sweep uses it.
struct PcAddress {
  std::string IP;
  std::string Mask;
  std::string Skipped;  // empty: swept; else why not ("public", "link-local", ...)
};

// One record file as found in the data folder.
struct RecordFile {
  std::string Path;
  std::string State;  // "missing", "ok", "damaged"
  Pair Holds;         // what this file alone gives
};

// A swept address that shows a machine is there, or one the neighbour table vouches for.
struct AliveHost {
  std::string IP;
  std::string Class;
  std::string Detail;
};

struct NeighbourSummary {
  bool Read = false;      // false: the sweep did not run or the table could not be read
  bool Readable = false;
  int Resolved = 0;       // swept addresses with a resolved hardware address
  int Unresolved = 0;     // swept addresses listed but incomplete, failed or without a hardware address
  std::string Note;
};

struct DoctorReport {
  std::vector<PcAddress> Addresses;
  ScanTargets Targets;

  std::string DataFolder;
  RecordFile Json;
  RecordFile Legacy;
  Pair Loaded;
  std::vector<std::string> LogTail;

  std::optional<HostFinding> Remembered;
  bool NameLookedUp = false;
  std::vector<HostFinding> NameAnswers;

  bool SweepRan = false;
  int Probed = 0;
  std::map<std::string, int> Counts;  // by class name, every class present
  std::vector<AliveHost> Alive;
  NeighbourSummary Neighbours;
  std::vector<OfferFinding> Offers;

  std::vector<std::string> EdgeCandidates;
  std::string EdgePath;

  ScanResult Result;
  Verdict Conclusion;
  long long SearchMs = 0;   // findMain alone
  long long ElapsedMs = 0;  // the whole run
};
