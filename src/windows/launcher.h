// Opening the waiter application in Edge for the connected register.
#pragma once

#include <string>

// The first msedge.exe that exists (as a file, not a folder) under ProgramFiles(x86), ProgramFiles
// or LOCALAPPDATA; empty when there is none.
std::string edgePath();

// Starts Edge in application mode on the register's waiter page, without waiting for it. Warns when
// not connected, when Edge is missing or when the start fails; on success makes sure the overlay
// exists, remembers the address in OpenedIP and logs the URL. UI thread only.
void openApp();
