// Bringing a window of this session to the front: the program's own main window on a second start,
// or the browser's waiter window that an instance adopts.
#pragma once

#include <windows.h>

// A minimised window comes back, a maximised one stays maximised, and an open box it owns comes to
// the front rather than the window behind it (window_rules/bring_forward.h).
void bringWindowForward(HWND window);
