// Probe classes: read from the failure code probeRegister sets.
#include "discovery/probe_class.h"

ProbeClass probeClassOf(const ProbeOutcome& outcome) {
  if (outcome.Ok) return ProbeClass::Register;
  switch (outcome.Failure) {
    case ProbeFailure::Refused:
      return ProbeClass::Refused;
    // On a LAN "unreachable" means that nobody answered the address resolution: as silent as a timeout.
    case ProbeFailure::ConnectTimedOut:
    case ProbeFailure::Unreachable:
      return ProbeClass::NoAnswer;
    case ProbeFailure::HttpStatus:
    case ProbeFailure::BadResponse:
    case ProbeFailure::MarkersMissing:
    case ProbeFailure::TitleMarkerMissing:
    case ProbeFailure::ManifestMarkerMissing:
      return ProbeClass::WrongPage;
    default:
      return ProbeClass::Error;
  }
}

const char* probeClassName(ProbeClass probeClass) {
  switch (probeClass) {
    case ProbeClass::Register:
      return "register";
    case ProbeClass::WrongPage:
      return "wrong-page";
    case ProbeClass::Refused:
      return "refused";
    case ProbeClass::NoAnswer:
      return "no-answer";
    case ProbeClass::Error:
      break;
  }
  return "error";
}

bool hostAnswered(const ProbeOutcome& outcome) {
  switch (probeClassOf(outcome)) {
    case ProbeClass::Register:
    case ProbeClass::WrongPage:
    case ProbeClass::Refused:
      return true;
    case ProbeClass::NoAnswer:
      return false;
    case ProbeClass::Error:
      break;
  }
  // Failures that happen only after the connection was accepted.
  switch (outcome.Failure) {
    case ProbeFailure::RequestNotSent:
    case ProbeFailure::NoHeadersInTime:
    case ProbeFailure::ClosedBeforeHeaders:
    case ProbeFailure::ReceiveFailed:
    case ProbeFailure::BodyTooSlow:
    case ProbeFailure::BodyCutShort:
      return true;
    default:
      return false;
  }
}
