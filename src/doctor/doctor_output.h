// The doctor's report written out: plain aligned text for the technician, Turkish by default and
// English for support (the program's own Turkish texts quoted exactly in both), or one JSON object
// with stable names.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "doctor/doctor_report.h"
#include "texts/language.h"

// The report, verdict first, then the details.
std::string doctorText(const DoctorReport& report, Language language);

// The lines a saved report opens with: date and time, ekdiag's version, computer, system.
std::string doctorHeader(const DoctorReport& report, Language language);

nlohmann::ordered_json doctorJson(const DoctorReport& report);

// {"machineName":..,"ip":..}, as every command writes a register.
nlohmann::ordered_json pairJson(const Pair& pair);
