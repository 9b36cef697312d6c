// Thread creation that reports failure as a value.
#include "os/task_group.h"

#include <exception>

std::optional<std::thread> tryStartThread(const ThreadStarter& starter, std::function<void()> task) {
  try {
    if (!starter) return std::thread(std::move(task));
    auto thread = starter(std::move(task));
    if (!thread.joinable()) return std::nullopt;  // a starter that made no thread: the task never runs
    return thread;
  } catch (const std::exception&) {  // std::system_error (no thread), std::bad_alloc
    return std::nullopt;
  }
}

bool TaskGroup::start(std::function<void()> task) {
  try {
    threads_.reserve(threads_.size() + 1);  // so that a started thread always finds its place
  } catch (const std::exception&) {
    return false;
  }
  auto thread = tryStartThread(starter_, std::move(task));
  if (!thread) return false;
  threads_.push_back(std::move(*thread));
  return true;
}

void TaskGroup::joinAll() {
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}
