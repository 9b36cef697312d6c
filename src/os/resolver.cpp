// Context-bound name lookup: the blocking system call runs on a thread of its own, and the caller
// waits only as long as its context allows.
#include "os/resolver.h"

#include "os/bounded_call.h"

std::vector<IpAddress> resolveHost(const Context& context, const std::string& name,
                                   const ThreadStarter& starter) {
  if (done(context)) return {};
  // No thread for the lookup, or no answer in time: it fails like any other.
  auto answer =
      callWithin<std::vector<IpAddress>>(context, starter, [name] { return resolveHostBlocking(name); });
  return answer.Value ? std::move(*answer.Value) : std::vector<IpAddress>{};
}
