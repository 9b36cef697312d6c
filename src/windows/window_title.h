// Reading another window's text (a title, a field) as UTF-8: the one GetWindowTextW reader.
#pragma once

#include <windows.h>

#include <string>

// The window's text as UTF-8, at most units - 1 UTF-16 units of it, up to its first NUL; empty
// when there is none or the call fails.
std::string windowText(HWND window, int units);
