// register-sim core: a stand-in main register (HTTP waiter page and UDP discovery responder) with
// switchable faults, run on background threads; used by the register-sim program and by the unit tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "register-sim/sim_options.h"

struct SimState;

// A running simulator. Stopped (all threads joined, all sockets closed) by stopSim or on destruction.
struct SimServer {
  std::unique_ptr<SimState> State;
  std::uint16_t HttpPort = 0;  // the bound ports, also when the system picked them
  std::uint16_t UdpPort = 0;

  SimServer();
  SimServer(SimServer&&) noexcept;
  SimServer& operator=(SimServer&&) noexcept;
  ~SimServer();
};

// Binds the enabled servers and starts their threads. False (nothing left running) when a socket
// cannot be opened; `error` then says which.
bool startSim(const SimOptions& options, SimServer& server, std::string& error);

// Stops the servers and ends every open connection within a few tens of milliseconds.
void stopSim(SimServer& server);

// Number of TCP connections accepted so far.
int simConnections(const SimServer& server);

// Every request head received so far, byte for byte (all that was read up to its blank line).
std::vector<std::string> simRequests(const SimServer& server);
