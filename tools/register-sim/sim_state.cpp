// register-sim's shared helpers: the log line every part writes, endpoints as log text, and the
// joining of finished connection threads.
#include "register-sim/sim_state.h"

#include <cstdio>

#include "discovery/address.h"

// Gives the simulator's threads a common log writer, an address formatter and the cleanup of
// connection threads. The log mutex is static, so several simulators in one process share it and
// their lines do not mix.
void logLine(const SimOptions& options, const std::string& line) {
  if (!options.Log) return;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "register-sim: %s\n", line.c_str());
  std::fflush(stderr);
}

std::string endpointText(const Endpoint& endpoint) {
  std::string text;
  // The size test keeps a 16-byte address in the bracketed form even if ipv4Of finds an IPv4
  // address in it.
  if (const auto v4 = ipv4Of(endpoint.Address); v4 && endpoint.Address.Bytes.size() == 4) {
    text = ipv4Text(*v4);
  } else {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < endpoint.Address.Bytes.size(); ++i) {
      if (i > 0 && i % 2 == 0) text += ':';
      text += kHex[endpoint.Address.Bytes[i] >> 4];
      text += kHex[endpoint.Address.Bytes[i] & 15];
    }
    text = "[" + text + "]";
  }
  return text + ":" + std::to_string(endpoint.Port);
}

void reapConnections(SimState& state, bool all) {
  std::list<Connection> ended;
  {
    std::lock_guard lock(state.ConnectionsMutex);
    for (auto it = state.Connections.begin(); it != state.Connections.end();) {
      if (all || it->Finished->load()) {
        // The iterator steps on before splice takes the node; afterwards it would walk through
        // ended instead.
        ended.splice(ended.end(), state.Connections, it++);
      } else {
        ++it;
      }
    }
  }
  // Joined after the lock is released, so a slow thread does not keep others from the list.
  for (auto& connection : ended) connection.Thread.join();
}
