// Threads that one function starts and joins before it returns. Creating a thread can fail (the
// process is out of threads or memory); the caller then goes on with fewer tasks instead of ending.
#pragma once

#include <functional>
#include <optional>
#include <thread>
#include <vector>

// How a thread is made: the system's std::thread in the program; tests put in one that fails.
// It may throw, as std::thread's constructor does.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// Runs task on a new thread made by starter (std::thread when empty); nullopt when none could be made.
std::optional<std::thread> tryStartThread(const ThreadStarter& starter, std::function<void()> task);

// Every thread it started is joined by joinAll or, at the latest, on destruction.
class TaskGroup {
 public:
  explicit TaskGroup(ThreadStarter starter = {}) : starter_(std::move(starter)) {}
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup() { joinAll(); }

  // False when no thread could be made; the task then never runs.
  bool start(std::function<void()> task);
  void joinAll();

 private:
  ThreadStarter starter_;
  std::vector<std::thread> threads_;
};
