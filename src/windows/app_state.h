// The program's one instance state: the window handles, the data folder and the connection
// controller.
#pragma once

#include <windows.h>

#include <string>

#include "connection/controller.h"
#include "windows/window_ids.h"
#include "windows/window_title.h"

// Handles are written on the UI thread: the main window's in WM_CREATE, before any task starts, so
// tasks may read MainWnd, StatusLabel and DetailLabel; OverlayWnd is touched on the UI thread only.
struct AppState {
  HWND MainWnd = nullptr;
  HWND StatusLabel = nullptr;
  HWND DetailLabel = nullptr;
  HWND IpEdit = nullptr;
  HFONT GuiFont = nullptr;  // DEFAULT_GUI_FONT, set when the main window is created
  HWND OverlayWnd = nullptr;
  HWND FocusedControl = nullptr;  // the control that had the focus when the main window was last left
  bool OverlayClassReady = false;  // the overlay class is registered for the rest of the process
  Foreground Foreground;           // the window in front as this overlay tick read it; UI thread only
  std::string DataFolder;
  Controller Connection;
};

AppState& appState();
