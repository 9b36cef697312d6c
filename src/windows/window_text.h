// The shared window helpers: texts into windows and the warning box. UTF-8 in, UTF-16 at the call.
#pragma once

#include <windows.h>

#include <string>

// SetWindowTextW with the text converted to UTF-16.
void setText(HWND window, const std::string& text);

// The title into statusLabel, then the detail into detailLabel. Tasks call it too: a cross-thread
// SetWindowTextW, which the system hands to the UI thread while the task waits.
void setStatus(const std::string& title, const std::string& detail);

// A warning box (MB_ICONWARNING, OK only) owned by the main window, captioned with the program's
// name; returns when the user closes it. Its message loop keeps timers and posted messages flowing.
void winMessage(const std::string& text);
