// Everything `ekdiag doctor` learns in one run, gathered first and then written out as text or JSON.
// It holds codes, not words: the words are made where the report is printed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/probe_class.h"
#include "discovery/scan_targets.h"
#include "discovery/sweep_rule.h"
#include "doctor/diagnosis.h"
#include "doctor/diagnosis_text.h"
#include "doctor/presence.h"
#include "os/interfaces.h"
#include "os/neighbours.h"

// One IPv4 address of this PC and whether the sweep uses it.
struct PcAddress {
  std::string IP;
  std::string Mask;
  SweepSkip Skipped = SweepSkip::None;
  AddressState State = AddressState::Preferred;
  std::string Adapter;  // the adapter's name as the system shows it
};

// One adapter of this PC, so that a VPN or a second network card is visible.
struct PcAdapter {
  std::string Name;
  AdapterKind Kind = AdapterKind::Other;
  bool Up = false;
  std::vector<std::string> Gateways;
};

enum class RecordState {
  Missing,
  Ok,
  Damaged,    // AnaKasa.json unreadable, or both fields empty: the program ignores it
  NoAddress,  // AnaKasa.txt without a private address on its first line: ignored
};

// One record file as found in the data folder.
struct RecordFile {
  std::string Path;
  RecordState State = RecordState::Missing;
  Pair Holds;  // what this file alone gives
};

// A swept address that shows a machine is there, with its neighbour entry where the table has one.
struct AliveHost {
  std::string IP;
  ProbeOutcome Outcome;
  std::optional<NeighbourEntry> Neighbour;
};

// A crash dump the program left in the data folder, newest first in the report.
struct CrashDump {
  std::string Name;
  std::string When;  // "2026-12-16 14:45:03", read from the name
};

struct NeighbourSummary {
  bool Read = false;      // false: the sweep did not run or the table could not be read
  bool Readable = false;
  int Counted = 0;        // swept addresses in the table that count as present (answered, or on this run's evidence)
  int Uncounted = 0;      // swept addresses listed but lingering, incomplete or failed: not counted
  std::map<NeighbourFreshness, int> UncountedBy;
  PresenceSummary SilentHosts;  // what the silent hosts' presence rests on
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
  std::vector<CrashDump> CrashDumps;
  bool RememberedIgnored = false;  // the remembered address is not plain dotted IPv4: the search skips it

  bool NameLookedUp = false;

  bool SweepRan = false;
  std::map<ProbeClass, int> Counts;  // every class present
  std::vector<AliveHost> Alive;
  NeighbourSummary Neighbours;

  std::vector<std::string> EdgeCandidates;
  std::string EdgePath;

  // Everything the verdict was decided on, the one copy of the evidence. With ekdiag doctor --ip,
  // Typed is set and RememberedIP is the address checked as "IP İLE BAĞLAN" checks it.
  DiagnosisInput Diagnosis;
  Verdict Conclusion;
  long long SearchMs = 0;   // findMain alone
  long long ElapsedMs = 0;  // the whole run
};

// Whether the run ends in success: the typed address passed its check, or else the search selected a
// register.
bool doctorSucceeded(const DoctorReport& report);

// The message the program would show for this run: the typed address's check's own when an address
// was typed (the search after it only shows what else the network holds), else the search's.
std::string programMessage(const DoctorReport& report);

// The names the JSON uses ("carrier-grade NAT", "wireless", "damaged or empty (ignored)", ...).
const char* sweepSkipName(SweepSkip skip);
const char* adapterKindName(AdapterKind kind);
const char* recordStateName(RecordState state);
