// What the report decides beside the verdict (success, the program's own sentence) and its codes as
// the JSON names them: stable words for scripts and support.
#include "doctor/doctor_report.h"

#include "discovery/selection.h"

// For a typed address the answer is its own check, and a typed run without a Remembered finding
// counts as failed. A register the search selected afterwards cannot turn that into success.
bool doctorSucceeded(const DoctorReport& report) {
  if (report.Diagnosis.Typed) return report.Diagnosis.Remembered && report.Diagnosis.Remembered->Outcome.Ok;
  return !report.Diagnosis.Result.Selected.IP.empty();
}

std::string programMessage(const DoctorReport& report) {
  if (!report.Diagnosis.Typed) return report.Diagnosis.Result.Message;
  // Built on doctorSucceeded, so for a typed address the message and the success result cannot
  // disagree.
  return scanMessage(doctorSucceeded(report) ? ScanOutcome::ManualConfirmed : ScanOutcome::ManualFailed);
}

// None gives an empty string, since a swept address has no reason to name. The results are string
// literals: callers may keep the pointer and must not free it.
const char* sweepSkipName(SweepSkip skip) {
  switch (skip) {
    case SweepSkip::None: return "";
    case SweepSkip::NotIpv4: return "not IPv4";
    case SweepSkip::Loopback: return "loopback";
    case SweepSkip::AdapterDown: return "adapter down";
    case SweepSkip::LinkLocal: return "link-local (no DHCP answer)";
    case SweepSkip::CarrierNat: return "carrier-grade NAT";
    case SweepSkip::Public: return "public";
    case SweepSkip::NotInUse: return "not in use";
    case SweepSkip::NoMask: return "no mask";
  }
  return "";
}

const char* adapterKindName(AdapterKind kind) {
  switch (kind) {
    case AdapterKind::Ethernet: return "ethernet";
    case AdapterKind::Wireless: return "wireless";
    case AdapterKind::Tunnel: return "tunnel";
    case AdapterKind::Loopback: return "loopback";
    case AdapterKind::Other: return "other";
  }
  return "other";
}

// doctorText prints these words too, in its English rows for Damaged and NoAddress, so a change
// here shows in both reports.
const char* recordStateName(RecordState state) {
  switch (state) {
    case RecordState::Missing: return "missing";
    case RecordState::Ok: return "ok";
    case RecordState::Damaged: return "damaged or empty (ignored)";
    case RecordState::NoAddress: return "no private address on line 1 (ignored)";
  }
  return "missing";
}
