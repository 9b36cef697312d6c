// The lines a crash leaves in baglanti.log, laid out as every log line (local time, then the English
// event) but built without the heap: the crashed process writes them itself.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "crash/crash_restart.h"
#include "os/fixed_text.h"

using CrashLogLine = FixedText<192>;

// "Crashed: exception 0xC0000005, dump EkKullanici-20261217-153000.dmp"; with no dump name, the
// dump's failure instead: "Crashed: exception 0xC0000005, no dump (error 0x80070005)".
CrashLogLine crashLogLine(const std::tm& localTime, std::uint32_t exceptionCode, std::string_view dumpName,
                          std::uint32_t dumpError);

// What came of the restart: the verdict's words, or, when the new instance could not be started,
// "Restart after the crash failed: error N" (the system's error number).
CrashLogLine restartLogLine(const std::tm& localTime, RestartVerdict verdict, std::uint32_t startError);
