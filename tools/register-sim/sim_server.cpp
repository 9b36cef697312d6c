// register-sim core: starting and stopping the two servers, and what the tests read from them.
#include "register-sim/sim_server.h"

#include "register-sim/sim_http.h"
#include "register-sim/sim_state.h"
#include "register-sim/sim_udp.h"

// Builds a SimState completely before a SimServer owns it: sockets are bound first, then the
// threads start, then the state moves into the handle. Teardown goes through stopSim, which the
// destructor, move assignment and startSim itself call, so no handle drops a state whose threads
// still run. State is null while nothing runs, and the queries then answer zero or an empty list.
SimServer::SimServer() = default;
SimServer::SimServer(SimServer&&) noexcept = default;
SimServer& SimServer::operator=(SimServer&& other) noexcept {
  if (this != &other) {
    stopSim(*this);
    State = std::move(other.State);
    HttpPort = other.HttpPort;
    UdpPort = other.UdpPort;
  }
  return *this;
}
SimServer::~SimServer() { stopSim(*this); }

bool startSim(const SimOptions& options, SimServer& server, std::string& error) {
  stopSim(server);
  auto state = std::make_unique<SimState>();
  state->Options = options;
  if (options.Http) {
    state->HttpListener = listenTcp(Endpoint{options.Bind, static_cast<std::uint16_t>(options.HttpPort)});
    // Reading the address back doubles as the check that the socket was opened, and yields the
    // real port when 0 was asked for.
    const auto bound = localEndpoint(state->HttpListener);
    if (!bound) {
      error = "cannot listen on TCP port " + std::to_string(options.HttpPort);
      return false;
    }
    // Stored before any thread starts, because udpLoop reads it once for its offer.
    state->HttpPort = bound->Port;
  }
  if (options.Udp) {
    state->UdpSocket = openUdp(Endpoint{options.Bind, static_cast<std::uint16_t>(options.UdpPort)});
    const auto bound = localEndpoint(state->UdpSocket);
    if (!bound) {
      error = "cannot bind UDP port " + std::to_string(options.UdpPort);
      return false;
    }
    server.UdpPort = bound->Port;
  }
  server.HttpPort = state->HttpPort;
  // The threads refer to the heap object, whose address stays the same when the unique_ptr or the
  // whole SimServer is moved.
  SimState& running = *state;
  if (options.Http) running.HttpThread = std::thread([&running] { httpLoop(running); });
  if (options.Udp) running.UdpThread = std::thread([&running] { udpLoop(running); });
  server.State = std::move(state);
  return true;
}

void stopSim(SimServer& server) {
  if (!server.State) return;
  SimState& state = *server.State;
  // Cancelling must precede the joins: udpLoop waits without a deadline and leaves only when Stop
  // ends.
  cancel(state.Stop);
  if (state.HttpThread.joinable()) state.HttpThread.join();
  if (state.UdpThread.joinable()) state.UdpThread.join();
  reapConnections(state, true);
  server.State.reset();
}

int simConnections(const SimServer& server) { return server.State ? server.State->Accepted.load() : 0; }

std::vector<std::string> simRequests(const SimServer& server) {
  if (!server.State) return {};
  // The returned copy is made while the lock is still held.
  std::lock_guard lock(server.State->RequestsMutex);
  return server.State->Requests;
}
