// The watch's schedule as a table: what is probed and when discovery is sent again, from the state
// the controller is in and the time since each last began.
#include "connection/controller_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr std::optional<Millis> kNever = std::nullopt;

TEST(WatchSchedule, ProbesAndDiscoversOnlyAfterALossOrOverTheErrorPage) {
  struct Case {
    std::string Name;
    WatchView View;
    WatchPlan Plan;
  };
  const Millis s{1000};
  // Lost, address known, nothing in flight, never sent: the base of most rows.
  const auto lost = [&](auto change) {
    WatchView view{true, false, false, true, false, false, kNever, kNever};
    change(view);
    return view;
  };
  const auto same = [](WatchView&) {};
  const Case cases[] = {
      {"connected, waiter page in front", {false, false, false, true, false, false, kNever, kNever}, {false, false}},
      {"connected long ago", {false, false, false, true, false, false, 60 * s, 60 * s}, {false, false}},
      {"starting, the first search running", {false, true, false, true, false, false, kNever, kNever}, {false, false}},
      {"lost, nothing sent yet", lost(same), {true, true}},
      {"lost while a search runs", lost([](WatchView& v) { v.Searching = true; }), {false, false}},
      {"lost without an address", lost([](WatchView& v) { v.HaveAddress = false; }), {false, true}},
      {"probe in flight", lost([](WatchView& v) { v.ProbeInFlight = true; }), {false, true}},
      {"discovery in flight", lost([](WatchView& v) { v.DiscoveryInFlight = true; }), {true, false}},
      {"both in flight, long ago",
       lost([&](WatchView& v) {
         v.ProbeInFlight = v.DiscoveryInFlight = true;
         v.SinceProbe = v.SinceDiscovery = 30 * s;
       }),
       {false, false}},
      // At most one of each per interval; due at the tick nearest the interval (500 ms ticks).
      {"probe 1.5 s ago", lost([&](WatchView& v) { v.SinceProbe = Millis(1500); v.SinceDiscovery = 0 * s; }),
       {false, false}},
      {"probe a tick before 2 s, early", lost([&](WatchView& v) { v.SinceProbe = Millis(1740); v.SinceDiscovery = 0 * s; }),
       {false, false}},
      {"probe 2 s ago, the tick a little early",
       lost([&](WatchView& v) { v.SinceProbe = Millis(1990); v.SinceDiscovery = 0 * s; }), {true, false}},
      {"probe 2 s ago", lost([&](WatchView& v) { v.SinceProbe = 2 * s; v.SinceDiscovery = 2 * s; }), {true, false}},
      {"discovery 2.5 s ago", lost([&](WatchView& v) { v.SinceProbe = 0 * s; v.SinceDiscovery = Millis(2500); }),
       {false, false}},
      {"discovery 3 s ago", lost([&](WatchView& v) { v.SinceProbe = 0 * s; v.SinceDiscovery = 3 * s; }),
       {false, true}},
      // The error page of the opened address: probed whatever the state, never discovered.
      {"connected, error page in front", {false, false, true, true, false, false, kNever, kNever}, {true, false}},
      {"connected, error page, probe 1 s ago", {false, false, true, true, false, false, 1 * s, kNever}, {false, false}},
      {"connected, error page, probe in flight", {false, false, true, true, true, false, 9 * s, kNever}, {false, false}},
      {"error page while a search runs", {false, true, true, true, false, false, kNever, kNever}, {true, false}},
      {"lost, error page, search running", lost([](WatchView& v) { v.Searching = v.ErrorPageInFront = true; }),
       {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const WatchPlan plan = planWatch(c.View);
    EXPECT_EQ(plan.Probe, c.Plan.Probe);
    EXPECT_EQ(plan.Discover, c.Plan.Discover);
  }
}

}  // namespace
