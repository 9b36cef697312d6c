// The check of a typed address as "IP İLE BAĞLAN" makes it: one probe under the button's own limit,
// shared by every command that checks an address a technician typed.
#pragma once

#include <string>

#include "discovery/probe.h"

ProbeOutcome checkTypedAddress(const std::string& address, int port = kRegisterHttpPort);
