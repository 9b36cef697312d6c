// register-sim entry point on Linux: SIGINT and SIGTERM are taken by sigwait, so they end the
// program through the normal stop path and no handler runs inside a server thread.
#include <pthread.h>

#include <csignal>

#include "register-sim/sim_run.h"

namespace {
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void waitForStop() {
  const sigset_t set = stopSignals();
  int signal = 0;
  sigwait(&set, &signal);
}
}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return runSim(std::vector<std::string>(argv + 1, argv + argc), waitForStop);
}
