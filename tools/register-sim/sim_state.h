// register-sim's insides shared by its parts: the running state and the helpers every part logs with.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/context.h"
#include "os/socket.h"
#include "register-sim/sim_server.h"

struct Connection {
  std::thread Thread;
  std::shared_ptr<std::atomic<bool>> Finished;
};

struct SimState {
  SimOptions Options;
  Context Stop = backgroundContext();
  Socket HttpListener;
  Socket UdpSocket;
  std::thread HttpThread;
  std::thread UdpThread;
  std::mutex ConnectionsMutex;
  std::list<Connection> Connections;
  std::atomic<int> Accepted{0};
  std::mutex RequestsMutex;
  std::vector<std::string> Requests;
  std::uint16_t HttpPort = 0;
};

// One line on stderr (when the options ask for a log), whole even when threads log at once.
void logLine(const SimOptions& options, const std::string& line);

// "a.b.c.d:port" or "[hex groups]:port", for the log.
std::string endpointText(const Endpoint& endpoint);

// Joins the connection threads that have finished, or all of them.
void reapConnections(SimState& state, bool all);
