// The browser's windows as the program acts on them: finding the waiter application's window,
// reloading its error page, and closing the windows of an address left behind. Every other
// program's windows are left alone, whatever their titles (window_rules/waiter_window.h).
#pragma once

#include <windows.h>

#include <string>

// A top-level browser window that is the waiter application or the error page of `address`; the
// first the system lists, or nullptr when there is none.
HWND findAppWindow(const std::string& address);

// F5 to the window in front at this tick, if it is the browser's error page of `address`; true
// when the key went into the input stream. A key the system did not take is logged and counts as
// not sent.
bool reloadErrorPage(const std::string& address);

// WM_CLOSE to every top-level browser window that is the waiter application or the error page of
// `address`; how many were asked.
int closeAppWindows(const std::string& address);
