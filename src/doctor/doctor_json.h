// The doctor's report, and a register as every command writes it, as JSON with stable names.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "doctor/doctor_report.h"

nlohmann::ordered_json doctorJson(const DoctorReport& report);

// {"machineName":..,"ip":..}, as every command writes a register.
nlohmann::ordered_json pairJson(const Pair& pair);
