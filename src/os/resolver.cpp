// Context-bound name lookup: the blocking system call runs on a thread of its own, and the caller
// waits only as long as its context allows.
#include "os/resolver.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "os/task_group.h"

namespace {
struct PendingLookup {
  std::mutex Mutex;
  std::condition_variable Finished;
  bool Done = false;
  std::vector<IpAddress> Addresses;
};
}  // namespace

std::vector<IpAddress> resolveHost(const Context& context, const std::string& name,
                                   const ThreadStarter& starter) {
  if (done(context)) return {};
  auto pending = std::make_shared<PendingLookup>();
  auto lookup = tryStartThread(starter, [pending, name] {
    auto addresses = resolveHostBlocking(name);
    std::lock_guard lock(pending->Mutex);
    pending->Addresses = std::move(addresses);
    pending->Done = true;
    pending->Finished.notify_all();
  });
  if (!lookup) return {};  // no thread for the lookup: it fails like any other
  lookup->detach();

  std::unique_lock lock(pending->Mutex);
  while (!pending->Done) {
    if (done(context)) return {};
    // The context's deadline is awaited exactly; a cancellation is noticed within one slice.
    pending->Finished.wait_until(lock, sliceEnd(context));
  }
  return std::move(pending->Addresses);
}
