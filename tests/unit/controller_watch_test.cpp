// The watch's schedule as a table: what is probed and when discovery is sent again, from the state
// the controller is in and the time since each last began.
#include "connection/controller_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WatchSchedule, ProbesAndDiscoversOnlyAfterALossOrOverTheErrorPage) {
  struct Case {
    std::string Name;
    WatchView View;
    WatchPlan Plan;
  };
  const Millis s{1000};
  // Fields left out are false, and a time left out means never sent.
  const Case cases[] = {
      {"connected, waiter page in front", {.HaveAddress = true}, {}},
      {"connected long ago", {.HaveAddress = true, .SinceProbe = 60 * s, .SinceDiscovery = 60 * s}, {}},
      {"starting, the first search running", {.Searching = true, .HaveAddress = true}, {}},
      {"lost, nothing sent yet", {.Lost = true, .HaveAddress = true}, {.Probe = true, .Discover = true}},
      {"lost while a search runs", {.Lost = true, .Searching = true, .HaveAddress = true}, {}},
      {"lost without an address", {.Lost = true}, {.Discover = true}},
      {"probe in flight", {.Lost = true, .HaveAddress = true, .ProbeInFlight = true}, {.Discover = true}},
      {"discovery in flight",
       {.Lost = true, .HaveAddress = true, .DiscoveryInFlight = true},
       {.Probe = true}},
      {"both in flight, long ago",
       {.Lost = true,
        .HaveAddress = true,
        .ProbeInFlight = true,
        .DiscoveryInFlight = true,
        .SinceProbe = 30 * s,
        .SinceDiscovery = 30 * s},
       {}},
      // At most one of each per interval; due at the tick nearest the interval (500 ms ticks).
      {"probe 1.5 s ago",
       {.Lost = true, .HaveAddress = true, .SinceProbe = Millis(1500), .SinceDiscovery = 0 * s},
       {}},
      {"probe a tick before 2 s, early",
       {.Lost = true, .HaveAddress = true, .SinceProbe = Millis(1740), .SinceDiscovery = 0 * s},
       {}},
      {"probe 2 s ago, the tick a little early",
       {.Lost = true, .HaveAddress = true, .SinceProbe = Millis(1990), .SinceDiscovery = 0 * s},
       {.Probe = true}},
      {"probe 2 s ago",
       {.Lost = true, .HaveAddress = true, .SinceProbe = 2 * s, .SinceDiscovery = 2 * s},
       {.Probe = true}},
      {"discovery 2.5 s ago",
       {.Lost = true, .HaveAddress = true, .SinceProbe = 0 * s, .SinceDiscovery = Millis(2500)},
       {}},
      {"discovery 3 s ago",
       {.Lost = true, .HaveAddress = true, .SinceProbe = 0 * s, .SinceDiscovery = 3 * s},
       {.Discover = true}},
      // The error page of the opened address: probed whatever the state, never discovered.
      {"connected, error page in front", {.ErrorPageInFront = true, .HaveAddress = true}, {.Probe = true}},
      {"connected, error page, probe 1 s ago",
       {.ErrorPageInFront = true, .HaveAddress = true, .SinceProbe = 1 * s},
       {}},
      {"connected, error page, probe in flight",
       {.ErrorPageInFront = true, .HaveAddress = true, .ProbeInFlight = true, .SinceProbe = 9 * s},
       {}},
      {"error page while a search runs",
       {.Searching = true, .ErrorPageInFront = true, .HaveAddress = true},
       {.Probe = true}},
      {"lost, error page, search running",
       {.Lost = true, .Searching = true, .ErrorPageInFront = true, .HaveAddress = true},
       {.Probe = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const WatchPlan plan = planWatch(c.View);
    EXPECT_EQ(plan.Probe, c.Plan.Probe);
    EXPECT_EQ(plan.Discover, c.Plan.Discover);
  }
}

}  // namespace
