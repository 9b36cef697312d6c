// This PC's IPv4 addresses as the doctor lists them: the ones the sweep uses and why the others are skipped.
#pragma once

#include <vector>

#include "doctor_report.h"
#include "os/interfaces.h"

// IPv6 addresses are left out: the search never uses them.
std::vector<PcAddress> pcAddresses(const std::vector<InterfaceRecord>& interfaces);
