// register-sim's HTTP side, as the tests read it: the waiter page it serves.
#pragma once

#include <string>

#include "register-sim/sim_options.h"

// The body of GET /pc for these options.
std::string simPage(const SimOptions& options);
