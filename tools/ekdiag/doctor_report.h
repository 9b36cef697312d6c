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
  std::string Adapter;  // the adapter's name as the system shows it
};

// One adapter of this PC, so that a VPN or a second network card is visible.
struct PcAdapter {
  std::string Name;
  std::string Kind;  // "ethernet", "wireless", "tunnel", "loopback", "other"
  bool Up = false;
  std::vector<std::string> Gateways;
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

// Which evidence of presence this run had for the silent hosts.
enum class PresenceEvidence {
  None,         // no silent host with a neighbour entry worth asking about
  Fresh,        // the system resolved the addresses afresh during this run
  TableOnly,    // the platform gives no fresh resolution: confirmed entries, up to a minute old
};

struct NeighbourSummary {
  bool Read = false;      // false: the sweep did not run or the table could not be read
  bool Readable = false;
  int Resolved = 0;       // swept addresses in the table that count as present (answered, or on this run's evidence)
  int Unresolved = 0;     // swept addresses listed but lingering, incomplete or failed: not counted
  std::map<std::string, int> Uncounted;  // the system's state word of each entry not counted
  PresenceEvidence Evidence = PresenceEvidence::None;
  int AskedAfresh = 0;    // silent hosts whose address resolution was asked for again
};

struct DoctorReport {
  std::string Version;       // ekdiag's version
  std::string ComputerName;
  std::string SystemVersion;  // "Windows 10.0.19045", or the kernel on Linux
  std::string StartedAt;      // local date and time, "2026-12-16 14:45:03"

  std::vector<PcAdapter> Adapters;
  std::vector<PcAddress> Addresses;
  ScanTargets Targets;

  std::string DataFolder;
  RecordFile Json;
  RecordFile Legacy;
  Pair Loaded;
  std::vector<std::string> LogTail;
  std::string TypedIP;        // ekdiag doctor --ip: the address diagnosed in place of the remembered one
  bool RememberedIgnored = false;  // the remembered address is not plain dotted IPv4: the search skips it

  bool NameLookedUp = false;

  bool SweepRan = false;
  int Probed = 0;
  std::map<std::string, int> Counts;  // by class name, every class present
  std::vector<AliveHost> Alive;
  NeighbourSummary Neighbours;

  std::vector<std::string> EdgeCandidates;
  std::string EdgePath;

  ScanResult Result;
  DiagnosisInput Diagnosis;   // everything the verdict was decided on
  Verdict Conclusion;
  long long SearchMs = 0;   // findMain alone
  long long ElapsedMs = 0;  // the whole run
};
