// What the controller's parts (controller.cpp, controller_watch.cpp, controller_tasks.cpp) share
// inside the connection layer: the one task starter and the checked call of the port's probe.
#pragma once

#include <functional>
#include <string>

#include "connection/controller.h"

// Ends the process with a message: a port without one of its network slots is a programming error,
// and falling back to the real network would let a test fixture reach it.
[[noreturn]] void missingPortSlot(const char* slot);

// The one way a controller task starts: through the port's StartTask, counted in Running until it
// ends, and handed ConnState.Tasks, the parent of every context it makes. False, and the task never
// runs, once stopTasks has run or when the port could not start it.
bool startControllerTask(Controller& controller, std::function<void(const Context& tasks)> task);

// The port's VerifyPC on the register port, under a child of `parent` that ends after `limit`:
// true when the register answered within it.
bool answersWithin(const ControllerPort& port, const Context& parent, const std::string& address,
                   Millis limit);
