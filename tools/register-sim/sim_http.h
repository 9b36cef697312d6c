// register-sim's HTTP side, as the tests read it: the waiter page it serves.
#pragma once

#include <string>

#include "register-sim/sim_options.h"

struct SimState;

// The HTTP server's loop, on a thread of its own until the state's Stop ends.
void httpLoop(SimState& state);

// The body of GET /pc for these options.
std::string simPage(const SimOptions& options);
