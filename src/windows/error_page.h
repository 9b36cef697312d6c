// The window layer's part of the watch: what is in front, reported to the controller each overlay
// tick, and the two things done to the browser's error page (reload it, close a stale one).
#pragma once

#include <string>

// Every overlay tick: reads the foreground window's title, remembers that window and hands the
// title to the controller's watchRegister.
void watchForeground();

// F5 to the window last reported, if it is still in front and still titled exactly `address`;
// true when the key was sent.
bool reloadErrorPage(const std::string& address);

// WM_CLOSE to every top-level window titled exactly `address`; how many were asked.
int closeWindowsTitled(const std::string& address);
