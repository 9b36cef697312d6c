// Network changes and waking from sleep as the main window hears them, settled into one re-check
// (checkConnection) each: the system's notifications where it delivers them, a comparison of the
// address set every second where it does not (Wine delivers none).
#pragma once

#include <windows.h>

#include "windows/window_ids.h"

// Takes the current address set as the start, asks the system for change notifications and starts
// the comparison timer (every second without notifications, every 10 s as a safety net with them).
// UI thread, once the main window exists.
void startNetworkWatch(HWND window);
// The comparison timer, or a notification (which may come before the list shows the change): a
// changed set, or any notification, (re)starts the settle timer, so one adapter change is one reaction.
void lookAtNetwork(HWND window, bool notified);
// The computer woke from sleep: the next settle does what a rescan tick does, whatever the addresses.
void noticeResume(HWND window);
// The settle timer: checkConnection once, when the set differs from the last one acted on or the
// computer woke meanwhile.
void networkSettled(HWND window);
