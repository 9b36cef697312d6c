// Opening the waiter application in Edge for the connected register.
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
