// The window layer's part of the watch: what is in front, reported to the controller each overlay
// tick, and the two things done to the browser's error page (reload it, close a stale one).
#pragma once

#include <string>

#include "windows/window_title.h"

// Every overlay tick, with the tick's one reading of the foreground window: remembers it and hands
// its title to the controller's watchRegister.
void watchForeground(const Foreground& foreground);

// F5 to the window reported this tick, if it is titled exactly `address`; true when the key went
// into the input stream. A key the system did not take is logged and counts as not sent.
bool reloadErrorPage(const std::string& address);

// WM_CLOSE to every top-level window titled exactly `address`; how many were asked.
int closeWindowsTitled(const std::string& address);
