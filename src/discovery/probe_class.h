// A probe's failure judged in one place: each failure code's class, whether the host itself answered,
// whether it failed before any byte of a response, and its words in English and Turkish.
#pragma once

#include <string>

#include "discovery/probe.h"
#include "texts/language.h"

enum class ProbeClass {
  Register,   // the waiter page answered
  WrongPage,  // an HTTP answer, but another status or another page
  Refused,    // the host is there, nothing listens on the port
  NoAnswer,   // nothing came back within the connect limit (or the host is unreachable)
  Error,      // anything else: cut off after connecting, cancelled, not sent at all
};

inline constexpr ProbeClass kProbeClasses[] = {ProbeClass::Register, ProbeClass::WrongPage, ProbeClass::Refused,
                                               ProbeClass::NoAnswer, ProbeClass::Error};

ProbeClass probeClassOf(const ProbeOutcome& outcome);

// "register", "wrong-page", "refused", "no-answer", "error": the names in the doctor's JSON.
const char* probeClassName(ProbeClass probeClass);

// The class as the technician reads it ("ana kasa", "başka sayfa", ...), or its name in English.
std::string probeClassText(ProbeClass probeClass, Language language);

// True when the probe failed before any byte of a response came (no connection, or a connection
// lost or left silent): the address may still be a register whose connection went wrong, unlike
// one that answered with the wrong status or page.
bool failedBeforeResponse(const ProbeOutcome& outcome);

// True when the host itself answered the connection attempt (accepted or refused it), whatever the
// page: proof that a machine is at that address.
bool hostAnswered(const ProbeOutcome& outcome);

// Of several probes of one address, the one that got furthest tells most: passed 3, the host
// answered 2, failed otherwise 1, never probed 0.
int probeRank(const ProbeOutcome& outcome);

// "ok" for a passed probe, otherwise the failure's words as listed with ProbeFailure (probe.h).
std::string probeReason(const ProbeOutcome& outcome);

// probeReason in the technician's language (the English words are probeReason's).
std::string probeReasonText(const ProbeOutcome& outcome, Language language);
