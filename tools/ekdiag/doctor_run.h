// One doctor run: the program's own search under its own 13 s limit, with every outcome kept, then
// the neighbour table, the data folder and Edge, and the verdict over all of it.
#pragma once

#include <string>

#include "doctor_report.h"
#include "os/context.h"

// The longest a run can take: the search's limit and the fresh address resolutions after it.
Millis doctorTimeLimit();

// `typedIP` non-empty: that address is diagnosed in place of the remembered one (the "IP İLE BAĞLAN"
// case); it must already be checked as the program checks a typed address.
DoctorReport collectDiagnosis(const std::string& dataFolder, const std::string& typedIP = {});
