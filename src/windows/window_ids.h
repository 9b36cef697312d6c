// The window layer's numbers, in one place so that no two share one: the main window's timer ids
// and private messages, and the controls' ids, by which the window procedures and other programs
// (the tests' driver) tell the controls apart.
#pragma once

#include <windows.h>

inline constexpr UINT_PTR kRescanTimer = 1;         // checkConnection every 15 s
inline constexpr UINT_PTR kOverlayTimer = 2;        // the overlay and the watch, every 500 ms
inline constexpr UINT_PTR kStartupTimer = 3;        // one shot: the first search, 300 ms after start
inline constexpr UINT_PTR kNetworkPollTimer = 4;    // the address comparison (network_events)
inline constexpr UINT_PTR kNetworkSettleTimer = 5;  // one shot: a seen network change settled

// Posted to the main window (lParam 0). wParam kStartScanRequest asks for startScan; any other
// wParam (tasks post kResultReady) means a result waits for receiveStatus.
inline constexpr UINT kScanStatusMsg = WM_APP + 3;
inline constexpr WPARAM kResultReady = 1;
inline constexpr WPARAM kStartScanRequest = 2;
// Posted to the main window by the system's network-notification threads (lParam and wParam 0).
inline constexpr UINT kNetworkChangedMsg = WM_APP + 4;

// The main window's controls (the labels have none), and the overlay's one button.
inline constexpr int kConnectButtonId = 101;
inline constexpr int kOpenAppButtonId = 102;
inline constexpr int kManualButtonId = 103;
inline constexpr int kAddressFieldId = 104;
inline constexpr int kOverlayButtonId = 106;
