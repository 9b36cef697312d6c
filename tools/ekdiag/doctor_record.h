// The data folder as the doctor shows it: each record file on its own, and the log's last lines.
#pragma once

#include <string>
#include <vector>

#include "doctor/doctor_report.h"

RecordFile readJsonRecord(const std::string& dataFolder);
RecordFile readLegacyRecord(const std::string& dataFolder);

// The crash dumps the program left in the data folder ("EkKullanici-YYYYMMDD-HHMMSS.dmp"), newest
// first, each with the time its name gives; other files are left alone.
std::vector<CrashDump> crashDumps(const std::string& dataFolder);

// The last `count` lines of baglanti.log (without their line ends); none when it is missing.
std::vector<std::string> logTail(const std::string& dataFolder, std::size_t count);
