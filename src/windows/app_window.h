// The program's start and its main window: single instance, window class, controls, timers and the
// message loop.
#pragma once

#include <windows.h>

#include <string>

// Loads the remembered register from the data folder (made by installCrashHandler; every write makes
// it again if it went), lets one instance run per logon session, opens the main window and runs the
// message loop until the window is closed.
void run(const std::string& dataFolder);

// The main window procedure: only a dispatch to the on* handlers.
LRESULT CALLBACK winProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One child control of the main window (WS_CHILD | WS_VISIBLE added to style) in the GUI font;
// nullptr on failure, which is not reported.
HWND makeCtrl(const std::string& className, const std::string& text, DWORD style, int x, int y, int width,
              int height, int id);
