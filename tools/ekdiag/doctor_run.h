// One doctor run: the program's own search under its own 13 s limit, with every outcome kept, then
// the neighbour table, the data folder and Edge, and the verdict over all of it.
#pragma once

#include <string>

#include "doctor/doctor_report.h"
#include "os/context.h"

// The longest a run can take: a typed address's check, the search's limit, the listening for offers
// after a search that ended early and the fresh address resolutions.
Millis doctorTimeLimit(bool typed);

// `typedIP` non-empty: that address is checked first as "IP İLE BAĞLAN" checks it (one probe, the
// button's limit) and diagnosed in place of the remembered one; a search without a record follows
// unless it passed. It must already be accepted as the program accepts a typed address.
DoctorReport collectDiagnosis(const std::string& dataFolder, const std::string& typedIP = {});
