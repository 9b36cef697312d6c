// Opening the waiter application in Edge for the connected register, or taking over its window
// when one is open already.
#pragma once

#include <string>

// The first msedge.exe that exists (as a file, not a folder) under ProgramFiles(x86), ProgramFiles
// or LOCALAPPDATA; empty when there is none.
std::string edgePath();

// Starts Edge in application mode on the waiter page of the register at `ip`, without waiting for
// it, and tells whether it started. Warns when Edge is missing or the start fails (and logs the
// latter); on success makes sure the overlay exists, shows the sign-in hint and logs the URL. The
// controller decides when to call it and remembers the address. UI thread only.
bool launchEdge(const std::string& ip);

// When the browser already shows the waiter application or the error page of `ip` (left by an
// earlier instance: a restart, an update, a crash), brings that window forward as a second start
// brings ours, makes sure the overlay exists, shows the sign-in hint, logs it and returns true; false
// when there is none. Starting Edge again would open one more window, since a second msedge.exe with
// the same profile hands its URL to the running browser. UI thread only.
bool adoptAppWindow(const std::string& ip);
