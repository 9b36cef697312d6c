// Context: a deadline plus cancellation, shared by a task and everything it starts.
// A child ends when its own deadline passes, when it is cancelled, or when its parent ends.
#pragma once

#include <chrono>
#include <memory>

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

struct ContextState;

struct Context {
  std::shared_ptr<ContextState> State;
};

// A context that never ends by itself (only by cancel).
Context backgroundContext();

// A child of parent that also ends after timeout.
Context withTimeout(const Context& parent, Millis timeout);

// A child of parent that also ends at deadline.
Context withDeadline(const Context& parent, Clock::time_point deadline);

// Ends the context and all its children at once; waiters wake.
void cancel(const Context& context);

// True once the context has ended (deadline passed, cancelled, or an ancestor ended).
bool done(const Context& context);

// The earliest deadline of the context and its ancestors (time_point::max() when none).
Clock::time_point deadlineOf(const Context& context);

// Waits that a cancel cannot wake directly (a condition variable of someone else's, a socket poll)
// wait in slices this long and look at the context between them: a cancellation is noticed within
// one slice, and an idle wait wakes 10 times a second. A sweep's 48 probes each wait this way, so the
// slice is what their waiting costs: at 20 ms a Wine sweep of a /24 took about a core's worth of
// CPU for its 3.5 s (every wait is a wineserver round trip there), at 100 ms about half of that. A
// deadline is awaited exactly, whatever the slice; only an explicit cancel waits for the slice's end.
inline constexpr Millis kCancelSlice{100};

// The end of the next such slice: one slice from now, or the context's deadline when that is sooner.
inline Clock::time_point sliceEnd(const Context& context) {
  const auto slice = Clock::now() + kCancelSlice;
  const auto deadline = deadlineOf(context);
  return deadline < slice ? deadline : slice;
}

// Blocks until the context ends or until `until`, whichever comes first; returns done(context).
// Wakes at once on cancel of the context or of any ancestor.
bool waitDone(const Context& context, Clock::time_point until);

// Sleeps for `duration` unless the context ends first; returns false when it ended.
bool sleepFor(const Context& context, Millis duration);
