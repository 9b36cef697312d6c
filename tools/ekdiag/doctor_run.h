// One doctor run: the program's own search under its own 13 s limit, with every outcome kept, then
// the neighbour table, the data folder and Edge, and the verdict over all of it.
#pragma once

#include <string>

#include "doctor_report.h"

DoctorReport collectDiagnosis(const std::string& dataFolder);
