// What the controller's two halves (controller.cpp, controller_watch.cpp) share inside the
// connection layer: the checked call of the port's probe.
#pragma once

#include <string>

#include "connection/controller.h"

// Ends the process with a message: a port without one of its network slots is a programming error,
// and falling back to the real network would let a test fixture reach it.
[[noreturn]] void missingPortSlot(const char* slot);

// VerifyPC of the port on the register port.
bool answers(const ControllerPort& port, const Context& context, const std::string& address);

