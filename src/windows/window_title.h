// Reading another window's text (a title, a field) as UTF-8: the one GetWindowTextW reader; a
// window's facts (process image, class, title); and the foreground window as each overlay tick reads it.
#pragma once

#include <windows.h>

#include <string>

#include "window_rules/waiter_window.h"

// GetWindowTextW units for a window title: at most 255 are read, longer titles are cut.
inline constexpr int kTitleUnits = 256;

// The window's text as UTF-8, at most units - 1 UTF-16 units of it, up to its first NUL; empty
// when there is none or the call fails.
std::string windowText(HWND window, int units);

// The image path of the window's process, its class and its title; each empty when it cannot be read.
WindowFacts windowFacts(HWND window);

// The foreground window and its facts, read once per overlay tick and handed to everything the tick
// does, so that the overlay and the watch judge the same window.
struct Foreground {
  HWND Window = nullptr;  // none while the activation is changing hands
  WindowFacts Facts;      // all empty without a window
};

Foreground readForeground();
