// The crash handler: an unhandled exception in any thread leaves a minidump in the data folder and
// a line in the log, and the program starts again by itself within the bounds of crash_restart.h.
#pragma once

#include <windows.h>

#include <string>

// Prepares everything a crash will need (paths, the restart history this instance was given, a
// thread of its own that writes the report) and then sets the process's unhandled-exception filter.
// Also deletes old dumps, so that one more still keeps the folder within kKeptDumps. Call once, at
// the start of the process, before any other thread exists. If the preparation fails, nothing is
// installed and a crash ends the program as it would without us.
void installCrashHandler(const std::string& dataFolder);

// The single-instance mutex of this (first) instance: the crash handler closes it before it starts
// the new instance, which would otherwise find it held and hand over to this dying one.
void closeOnCrash(HANDLE instanceMutex);
