// The one AppState of the process.
#include "windows/app_state.h"

AppState& appState() {
  // Never destroyed on purpose: when the window closes, searches and checks still running are
  // abandoned, not joined, and they must not meet a torn-down controller while the process exits.
  static AppState* const state = new AppState;
  return *state;
}
