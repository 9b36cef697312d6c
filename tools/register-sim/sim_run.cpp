// register-sim as a program: parse, start, report the ports, wait for the stop signal, stop.
#include "register-sim/sim_run.h"

#include <cstdio>

#include "register-sim/sim_options.h"
#include "register-sim/sim_server.h"
#include "register-sim/sim_state.h"

// Turns the argument list into options, hands them to startSim and keeps the SimServer on its
// stack while waitForStop blocks and the server threads work. Diagnostics and log lines go to
// stderr, so stdout carries just the one JSON line, where a switched-off server shows port 0.
int runSim(const std::vector<std::string>& args, void (*waitForStop)()) {
  std::string error;
  const auto options = parseSimArgs(args, error);
  if (!options) {
    std::fprintf(stderr, "register-sim: %s\n%s\n", error.c_str(), simUsage().c_str());
    return 2;
  }
  SimServer server;
  if (!startSim(*options, server, error)) {
    std::fprintf(stderr, "register-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("{\"httpPort\":%u,\"udpPort\":%u}\n", unsigned{server.HttpPort}, unsigned{server.UdpPort});
  // A piped stdout is usually fully buffered, so without the flush a reader would not see the
  // ports while waitForStop blocks.
  std::fflush(stdout);
  logLine(*options, "serving as " + options->Name +
                        (options->Http ? ", HTTP port " + std::to_string(server.HttpPort) : "") +
                        (options->Udp ? ", UDP port " + std::to_string(server.UdpPort) : ""));
  waitForStop();
  stopSim(server);
  logLine(*options, "stopped");
  return 0;
}
