// The lines that open a saved report: when, which ekdiag, on which computer and system.
#pragma once

#include "doctor/doctor_report.h"

// Fills Version, ComputerName, SystemVersion and StartedAt.
void describeHost(DoctorReport& report);

// The platform's part: this computer's name and the system's version.
std::string computerName();
std::string systemVersion();
