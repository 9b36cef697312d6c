// The doctor's report as plain aligned text for the technician: Turkish by default, English for
// support, the program's own Turkish texts quoted exactly in both.
#pragma once

#include <string>

#include "doctor/doctor_report.h"
#include "texts/language.h"

// The report, verdict first, then the details.
std::string doctorText(const DoctorReport& report, Language language);

// The lines a saved report opens with: date and time, ekdiag's version, computer, system.
std::string doctorHeader(const DoctorReport& report, Language language);
