// The probe's reasons sorted into the few classes a technician acts on.
#pragma once

#include <string>

#include "discovery/probe.h"

enum class ProbeClass {
  Register,   // the waiter page answered
  WrongPage,  // an HTTP answer, but another status or another page
  Refused,    // the host is there, nothing listens on the port
  NoAnswer,   // nothing came back within the connect limit (or the host is unreachable)
  Error,      // anything else: cut off after connecting, cancelled, not sent at all
};

ProbeClass probeClassOf(const ProbeOutcome& outcome);

// "register", "wrong-page", "refused", "no-answer", "error": the names the diagnosis prints.
const char* probeClassName(ProbeClass probeClass);

// True when the host itself answered the connection attempt (accepted or refused it), whatever the
// page: proof that a machine is at that address.
bool hostAnswered(const ProbeOutcome& outcome);
