// Context deadlines and cancellation, and the bounded queue's waits: the primitives every
// search and probe relies on to never hang.
#include "os/context.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "os/bounded_call.h"
#include "os/bounded_queue.h"
#include "test_helpers.h"
#include "timing_allowance.h"

TEST(Context, ChildEndsWithItsOwnDeadlineButNotBefore) {
  const auto parent = backgroundContext();
  const auto child = withTimeout(parent, Millis(150));
  EXPECT_FALSE(done(child));
  const auto start = Clock::now();
  EXPECT_TRUE(waitDone(child, Clock::now() + Millis(5000)));
  // The bound is 30 ms under the timeout because the child's 150 ms began before start was read,
  // so part of it may already have gone by.
  EXPECT_GE(since(start).count(), 120);
  EXPECT_LT(since(start).count(), within(Millis(150), Millis(850)));
  // An end travels only downwards: the child running out must leave its parent usable for other
  // work.
  EXPECT_FALSE(done(parent));
}

TEST(Context, ChildNeverOutlivesItsParentsDeadline) {
  const auto parent = withTimeout(backgroundContext(), Millis(100));
  const auto child = withTimeout(parent, Millis(60000));
  // Compares the deadlines without waiting: the child asks for 60 s but may get no more than the
  // parent's 100 ms.
  EXPECT_LE(deadlineOf(child), deadlineOf(parent));
}

TEST(Context, CancellingAnAncestorWakesAGrandchildAtOnce) {
  const auto root = backgroundContext();
  // The test keeps no handle to the middle context, so the cancel has to reach the grandchild
  // through a link that the contexts hold themselves.
  const auto grandchild = withTimeout(withTimeout(root, Millis(60000)), Millis(60000));
  Clock::time_point woke;
  std::thread waiter([&] {
    waitDone(grandchild, Clock::now() + Millis(10000));
    woke = Clock::now();
  });
  std::this_thread::sleep_for(Millis(50));  // let the waiter block; the assertion is on wake latency
  const auto cancelledAt = Clock::now();
  cancel(root);
  // The join also orders the waiter's write to woke before the read below, so woke needs no lock.
  waiter.join();
  EXPECT_TRUE(done(grandchild));
  EXPECT_LT(std::chrono::duration_cast<Millis>(woke - cancelledAt).count(), within(Millis(0), Millis(50)));
}

TEST(Context, SleepForReportsWhetherItSleptThrough) {
  EXPECT_TRUE(sleepFor(backgroundContext(), Millis(10)));
  // A zero timeout has ended by the time sleepFor sees it, so the 5 s sleep must be refused at
  // once.
  const auto ended = withTimeout(backgroundContext(), Millis(0));
  const auto start = Clock::now();
  EXPECT_FALSE(sleepFor(ended, Millis(5000)));
  EXPECT_LT(since(start).count(), within(Millis(0), Millis(100)));
}

TEST(BoundedQueue, FullQueuePushGivesUpWhenTheContextEnds) {
  BoundedQueue<int> queue(1);
  const auto context = withTimeout(backgroundContext(), Millis(100));
  // Fills the single slot. Nothing pops, so the second push can end only through the context.
  EXPECT_TRUE(queue.push(context, 1));
  const auto start = Clock::now();
  EXPECT_FALSE(queue.push(context, 2));
  EXPECT_GE(since(start).count(), 80);
  EXPECT_LT(since(start).count(), within(Millis(100), Millis(900)));
}

TEST(BoundedQueue, FullQueuePushGivesUpSoonAfterCancel) {
  BoundedQueue<int> queue(1);
  // With the deadline 60 s away, only the cancel can explain a push that returns within the bound
  // below.
  const auto context = withTimeout(backgroundContext(), Millis(60000));
  ASSERT_TRUE(queue.push(context, 1));
  std::thread canceller([&] {
    std::this_thread::sleep_for(Millis(50));
    cancel(context);
  });
  const auto start = Clock::now();
  EXPECT_FALSE(queue.push(context, 2));
  canceller.join();
  EXPECT_LT(since(start).count(), within(Millis(50), Millis(450)));
}

TEST(BoundedQueue, ReaderDrainsInOrderThenSeesTheClose) {
  BoundedQueue<int> queue(4);
  std::thread producer([&] {
    const auto context = backgroundContext();
    for (int i = 0; i < 100; ++i) queue.push(context, i);  // waits for room: capacity is 4
    queue.close();
  });
  // The loop ends on the empty result that follows the close. Items still queued at that moment
  // must come out first, or expected would stop short of 100.
  int expected = 0;
  while (auto item = queue.pop()) EXPECT_EQ(*item, expected++);
  producer.join();
  EXPECT_EQ(expected, 100);
  // The queue is empty here, so it is the close and not a lack of room that refuses the item.
  EXPECT_FALSE(queue.tryPush(7));
}

// A blocking call waited for within a context: its answer in time, the context's end when the call
// hangs (the caller back at the deadline, the call left to finish alone), and no thread to run it on.
TEST(CallWithin, AnswerInTimeOrTheContextsEndOrNoThread) {
  const ThreadStarter threads = [](std::function<void()> task) { return std::thread(std::move(task)); };
  const auto quick =
      callWithin<int>(withTimeout(backgroundContext(), Millis(1000)), threads, [] { return 7; });
  EXPECT_EQ(quick.End, CallEnd::Answered);
  EXPECT_EQ(quick.Value, 7);

  auto release = std::make_shared<std::promise<void>>();
  const auto start = Clock::now();
  // The task owns its copy of the shared future, because it is still blocked on it after
  // callWithin has returned.
  const auto hung = callWithin<int>(withTimeout(backgroundContext(), Millis(200)), threads,
                                    [gate = release->get_future().share()] {
                                      gate.wait();
                                      return 1;
                                    });
  const auto waited = std::chrono::duration_cast<Millis>(Clock::now() - start).count();
  // Released only after the time is taken: any earlier and the call could answer, and without it
  // the abandoned thread would stay blocked.
  release->set_value();
  EXPECT_EQ(hung.End, CallEnd::OutOfTime);
  EXPECT_FALSE(hung.Value);
  EXPECT_GE(waited, 195);
  EXPECT_LT(waited, within(Millis(200), Millis(100)));

  // Drops the task and returns a thread that is not joinable, standing for a system that has none
  // to give.
  const ThreadStarter none = [](std::function<void()>) { return std::thread(); };
  bool ran = false;
  const auto refused = callWithin<int>(backgroundContext(), none, [&ran] {
    ran = true;
    return 1;
  });
  EXPECT_EQ(refused.End, CallEnd::NoThread);
  EXPECT_FALSE(ran);
}
