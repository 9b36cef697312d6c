// The four window calls of bringForward.
#include "windows/window_forward.h"

#include "window_rules/bring_forward.h"

namespace {

const ForwardCalls<HWND> kForwardCalls{
    [](HWND window) { return IsIconic(window) != FALSE; },
    // SW_RESTORE brings a minimised window back, but it also makes a maximised one normal-sized
    // again (ShowWindow, Microsoft documentation), so bringForward uses it only while minimised.
    [](HWND window) { ShowWindow(window, SW_RESTORE); },
    // While a warning box is open the main window is disabled. GetLastActivePopup: returns the
    // most recently active pop-up owned by hWnd, or hWnd itself when it owns none or was itself
    // the most recently active (Microsoft documentation).
    [](HWND window) { return GetLastActivePopup(window); },
    [](HWND window) { SetForegroundWindow(window); },
};

}  // namespace

void bringWindowForward(HWND window) { bringForward(window, kForwardCalls); }
