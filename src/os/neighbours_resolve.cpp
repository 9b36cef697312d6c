// resolveNeighbourNow: the platform's fresh address-resolution request, bounded in time, with a seam
// so tests can stand in for the system call.
#include "os/bounded_call.h"
#include "os/neighbours.h"
#include "os/neighbours_system.h"

namespace {
NeighbourResolver& installedResolver() {
  static NeighbourResolver resolver;
  return resolver;
}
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
  const auto answer = callWithin<std::optional<bool>>(
      withTimeout(backgroundContext(), limit), starter,
      [resolver = std::move(resolver), address] { return resolver(address); });
  switch (answer.End) {
    case CallEnd::Answered:
      return *answer.Value;
    case CallEnd::OutOfTime:
      return false;
    case CallEnd::NoThread:
      break;
  }
  return std::nullopt;  // no thread to ask on: this run has no fresh evidence
}
