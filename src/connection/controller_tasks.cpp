// The controller's background tasks as one set: started through one function, counted while they
// run, and cancelled and awaited together at close.
#include <utility>

#include "connection/controller.h"
#include "connection/controller_calls.h"

namespace {

// Notified under the lock: the moment stopTasks sees Running at zero it may return and the
// Controller go, so nothing of it is touched after the lock is released.
void taskEnded(ConnState& state) {
  std::lock_guard lock(state.Mutex);
  --state.Running;
  state.TaskEnded.notify_all();
}

}  // namespace

bool startControllerTask(Controller& controller, std::function<void(const Context& tasks)> task) {
  ConnState& state = controller.State;
  Context tasks;
  {
    std::lock_guard lock(state.Mutex);
    if (state.Stopped) return false;
    ++state.Running;
    tasks = state.Tasks;
  }
  const bool started = controller.Port.StartTask([&state, tasks, task = std::move(task)] {
    task(tasks);
    taskEnded(state);
  });
  if (!started) taskEnded(state);
  return started;
}

bool stopTasks(ConnState& state, Millis limit) {
  std::unique_lock lock(state.Mutex);
  state.Stopped = true;
  // Each task's waits wake at once on the cancel, or within one wait slice (kCancelSlice).
  cancel(state.Tasks);
  return state.TaskEnded.wait_for(lock, limit, [&] { return state.Running == 0; });
}
