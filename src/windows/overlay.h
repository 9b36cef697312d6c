// The desktop-return overlay: a small always-on-top button shown while the waiter application is in
// front; pressing it hides the button and sends Windows+D.
#pragma once

#include <windows.h>

#include "windows/window_title.h"

// Creates the overlay window (hidden) unless it exists. Failures are only logged.
void ensureDesktopOverlay();

// The overlay's window procedure.
LRESULT CALLBACK overlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the overlay (without activating it) while the foreground window's title marks the waiter
// application, hides it for any other foreground window; every 500 ms from the overlay timer.
void syncDesktopOverlay(const Foreground& foreground);
