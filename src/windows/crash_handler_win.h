// The crash handler: an unhandled exception in any thread, abort(), std::terminate or a C runtime
// function's invalid parameter leaves a minidump in the data folder and a line in the log, and the
// program starts again by itself within the bounds of crash_restart.h. No runtime box is shown.
#pragma once

#include <windows.h>

#include <string>

// Prepares everything a crash will need (paths, the restart history this instance was given, a
// thread of its own that writes the report) and then sets the process's unhandled-exception filter.
// Also deletes old dumps, so that one more still keeps the folder within kKeptDumps. Call once, at
// the start of the process, before any other thread exists. If the preparation fails, nothing is
// installed and a crash ends the program as it would without us.
void installCrashHandler(const std::string& dataFolder);

// For tests: milliseconds (at most 10000) that a crashed instance stays alive after its report and
// restart, as a slow end on a loaded PC would, so a test sees the new instance start beside it.
inline constexpr const char* kCrashLingerVariable = "VELMOR_EK_CRASH_LINGER_MS";

// The single-instance mutex of this (first) instance: the crash handler closes it before it starts
// the new instance, which would otherwise find it held and hand over to this dying one.
void closeOnCrash(HANDLE instanceMutex);
