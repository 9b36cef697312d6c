// The window layer's side of the controller: fills ControllerPort with the program's window calls,
// tasks and the real search and probe.
#pragma once

#include <functional>

#include "windows/app_state.h"

// Runs the task on a thread of its own that nobody joins; the process may end while it runs. False,
// and the task never runs, when no thread could be made.
bool startTask(std::function<void()> task);

// Connects app.Connection.Port to this program's windows, tasks and network calls.
void connectControllerPort(AppState& app);
