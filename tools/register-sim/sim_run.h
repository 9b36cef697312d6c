// register-sim as a program: from its command line to a clean stop.
#pragma once

#include <string>
#include <vector>

// Parses the arguments, starts the servers, prints the bound ports on stdout, blocks in
// waitForStop, stops. Exit 0 after a clean stop, 1 when a port cannot be bound, 2 on usage errors.
int runSim(const std::vector<std::string>& args, void (*waitForStop)());
