// Context: deadlines and cancellation through a tree of shared states.
#include "os/context.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

// One process-wide condition variable serves every context: cancellations are rare (end of a
// search, end of a check), and waiters recheck their own state, so a shared broadcast is simple and cheap.
namespace {
std::mutex& treeMutex() {
  static std::mutex m;
  return m;
}
std::condition_variable& treeChanged() {
  static std::condition_variable cv;
  return cv;
}
}  // namespace

struct ContextState {
  std::shared_ptr<ContextState> Parent;
  Clock::time_point Deadline = Clock::time_point::max();  // own deadline combined with the parent's
  bool Cancelled = false;                                 // guarded by treeMutex()
};

namespace {
bool cancelledLocked(const ContextState* state) {
  for (; state != nullptr; state = state->Parent.get()) {
    if (state->Cancelled) return true;
  }
  return false;
}
}  // namespace

Context backgroundContext() { return Context{std::make_shared<ContextState>()}; }

Context withDeadline(const Context& parent, Clock::time_point deadline) {
  auto state = std::make_shared<ContextState>();
  state->Parent = parent.State;
  state->Deadline = std::min(deadline, deadlineOf(parent));
  return Context{state};
}

Context withTimeout(const Context& parent, Millis timeout) {
  return withDeadline(parent, Clock::now() + timeout);
}

void cancel(const Context& context) {
  if (!context.State) return;
  {
    std::lock_guard lock(treeMutex());
    context.State->Cancelled = true;
  }
  treeChanged().notify_all();
}

Clock::time_point deadlineOf(const Context& context) {
  return context.State ? context.State->Deadline : Clock::time_point::max();
}

bool done(const Context& context) {
  if (!context.State) return false;
  if (Clock::now() >= context.State->Deadline) return true;
  std::lock_guard lock(treeMutex());
  return cancelledLocked(context.State.get());
}

bool waitDone(const Context& context, Clock::time_point until) {
  const auto limit = std::min(until, deadlineOf(context));
  const auto cancelled = [&] { return cancelledLocked(context.State.get()); };
  std::unique_lock lock(treeMutex());
  // time_point::max() would overflow inside wait_until, so "no limit" waits plainly.
  if (limit == Clock::time_point::max()) {
    treeChanged().wait(lock, cancelled);
  } else {
    treeChanged().wait_until(lock, limit, cancelled);
  }
  lock.unlock();
  return done(context);
}

bool sleepFor(const Context& context, Millis duration) {
  return !waitDone(context, Clock::now() + duration);
}
