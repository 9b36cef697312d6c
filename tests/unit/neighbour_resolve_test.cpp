// resolveNeighbourNow: no fresh evidence where the platform has none (Linux, Wine), the stand-in's
// answer passed through, and the limit holding against a system call that does not return: a request
// still unanswered then counts as not answered.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <system_error>

#include "os/neighbours.h"
#include "timing_allowance.h"

namespace {
// Puts a stand-in in place for one test and restores the system's call afterwards.
class StandIn {
 public:
  explicit StandIn(NeighbourResolver resolver) { previous_ = replaceNeighbourResolver(std::move(resolver)); }
  ~StandIn() { replaceNeighbourResolver(std::move(previous_)); }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

 private:
  NeighbourResolver previous_;
};

TEST(NeighbourResolve, SystemGivesNoFreshEvidenceHereAndDoesNotAbort) {
  // Native Linux has no such request; under Wine the call is a stub that would end this very process,
  // so reaching the assertion at all is half of the test.
  EXPECT_EQ(resolveNeighbourNow({127, 0, 0, 1}, Millis(3000)), std::nullopt);
}

TEST(NeighbourResolve, StandInAnswersPassThrough) {
  for (const std::optional<bool> answer : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
    Ipv4Bytes asked{};
    StandIn standIn([&](const Ipv4Bytes& address) {
      asked = address;
      return answer;
    });
    EXPECT_EQ(resolveNeighbourNow({192, 168, 1, 20}, Millis(3000)), answer);
    EXPECT_EQ(asked, (Ipv4Bytes{192, 168, 1, 20}));
  }
}

TEST(NeighbourResolve, LimitEndsTheWaitForACallThatHangs) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  StandIn standIn([released](const Ipv4Bytes&) {
    released.wait();
    return std::optional<bool>(true);
  });
  const auto start = Clock::now();
  const auto answer = resolveNeighbourNow({192, 168, 1, 20}, Millis(200));
  const auto elapsed = std::chrono::duration_cast<Millis>(Clock::now() - start).count();
  release->set_value();
  EXPECT_EQ(answer, std::optional<bool>(false)) << "a request unanswered at the limit is no answer";
  EXPECT_GE(elapsed, 200);
  EXPECT_LE(elapsed, within(Millis(200), Millis(300)));
}
// No thread for the request (the process is out of threads): no fresh evidence, and no exception.
TEST(NeighbourResolve, NoThreadMeansNoFreshEvidence) {
  bool called = false;
  StandIn standIn([&](const Ipv4Bytes&) {
    called = true;
    return std::optional<bool>(true);
  });
  const ThreadStarter noThreads = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  EXPECT_EQ(resolveNeighbourNow({192, 168, 1, 20}, Millis(3000), noThreads), std::nullopt);
  EXPECT_FALSE(called);
}
}  // namespace
