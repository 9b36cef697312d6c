// A blocking call that the caller waits for only as long as its context allows: the call runs on a
// detached thread of its own and, past the context's end, is left to finish alone, its answer dropped.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "os/context.h"
#include "os/task_group.h"

enum class CallEnd {
  Answered,   // the call returned in time: Value holds its answer
  OutOfTime,  // the context ended first
  NoThread,   // no thread could be made for it: the call never ran
};

template <typename T>
struct BoundedAnswer {
  CallEnd End = CallEnd::NoThread;
  std::optional<T> Value{};
};

// Runs `call` (returning T) on a thread from `starter` and waits for its answer until `context` ends.
// The context's deadline is awaited exactly; a cancellation is noticed within one kCancelSlice.
template <typename T, typename Call>
BoundedAnswer<T> callWithin(const Context& context, const ThreadStarter& starter, Call call) {
  struct Pending {
    std::mutex Mutex;
    std::condition_variable Answered;
    std::optional<T> Value;
  };
  auto pending = std::make_shared<Pending>();
  auto worker = tryStartThread(starter, [pending, call = std::move(call)]() mutable {
    T value = call();
    std::lock_guard lock(pending->Mutex);
    pending->Value = std::move(value);
    pending->Answered.notify_all();
  });
  if (!worker) return {};
  worker->detach();
  std::unique_lock lock(pending->Mutex);
  while (!pending->Value) {
    if (done(context)) return {CallEnd::OutOfTime};
    pending->Answered.wait_until(lock, sliceEnd(context));
  }
  return {CallEnd::Answered, std::move(pending->Value)};
}
