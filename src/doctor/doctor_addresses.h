// This PC's adapters and IPv4 addresses as the doctor lists them: each adapter by name, type and
// gateway, the addresses the sweep uses and why the others are skipped.
#pragma once

#include <vector>

#include "doctor/doctor_report.h"
#include "os/interfaces.h"

// IPv6 addresses are left out: the search never uses them.
std::vector<PcAddress> pcAddresses(const std::vector<InterfaceRecord>& interfaces);

// Every adapter with its IPv4 gateways, in the system's order.
std::vector<PcAdapter> pcAdapters(const std::vector<InterfaceRecord>& interfaces);
