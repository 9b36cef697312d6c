// resolveNeighbourNow: the platform's fresh address-resolution request, bounded in time, with a seam
// so tests can stand in for the system call.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "os/neighbours.h"
#include "os/neighbours_system.h"

namespace {
NeighbourResolver& installedResolver() {
  static NeighbourResolver resolver;
  return resolver;
}

struct PendingAnswer {
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  std::optional<bool> Answer;
};
}  // namespace

NeighbourResolver replaceNeighbourResolver(NeighbourResolver resolver) {
  NeighbourResolver previous = std::move(installedResolver());
  installedResolver() = std::move(resolver);
  return previous;
}

std::optional<bool> resolveNeighbourNow(const Ipv4Bytes& address, Millis limit, const ThreadStarter& starter) {
  NeighbourResolver resolver = installedResolver() ? installedResolver() : NeighbourResolver(systemResolveNeighbour);
  // The system call blocks for as long as the system likes (seconds before it gives up on a silent
  // address), so it runs on a thread of its own; past the limit it is left to finish alone. A host on
  // the local link answers a request within milliseconds, so a request still unanswered at the limit
  // counts as no answer; a platform that cannot ask says so at once.
  auto pending = std::make_shared<PendingAnswer>();
  auto worker = tryStartThread(starter, [pending, resolver = std::move(resolver), address] {
    std::optional<bool> answer = resolver(address);
    std::lock_guard<std::mutex> lock(pending->Lock);
    pending->Answer = answer;
    pending->Finished = true;
    pending->Done.notify_all();
  });
  if (!worker) return std::nullopt;  // no thread to ask on: this run has no fresh evidence
  worker->detach();
  std::unique_lock<std::mutex> lock(pending->Lock);
  if (!pending->Done.wait_for(lock, limit, [&] { return pending->Finished; })) return false;
  return pending->Answer;
}
