// The doctor's report written out: plain aligned English text for the technician (ASCII apart from
// the program's own Turkish texts, which are quoted exactly), or one JSON object with stable names.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "doctor_report.h"

std::string doctorText(const DoctorReport& report);
nlohmann::ordered_json doctorJson(const DoctorReport& report);

// The class names in the order both forms list the counts.
inline constexpr const char* kClassOrder[] = {"register", "wrong-page", "refused", "no-answer", "error"};
