// The watch after a loss and over the browser's error page: when the last register address is
// probed and the discovery datagram sent again, as a pure rule of what the controller knows.
#pragma once

#include <optional>

#include "discovery/probe.h"
#include "discovery/udp_find.h"
#include "os/context.h"

// A lost register is probed at its last address every 2 s and looked for by discovery every 3 s,
// so that it is connected again within seconds of answering instead of at the next 15 s tick.
inline constexpr Millis kWatchProbeInterval{2000};
inline constexpr Millis kWatchDiscoveryInterval{3000};
// A discovery round's probes end with its listening window and one known-address probe's time after
// it (7 s in all), so that a sender's repeats, probed once the listening is over, cannot hold the
// next round back for long.
inline constexpr Millis kWatchRoundLimit = kListenWindow + kKnownAddressProbeLimits.Overall;
// The watch is driven by the overlay timer. An action is due at the tick nearest its interval:
// ticks are never exact, and a tick a few milliseconds early must not push a probe a whole tick late.
inline constexpr Millis kWatchTick{500};

// The watch's own bookkeeping, kept in ConnState under its lock.
struct WatchTrack {
  bool ProbeInFlight = false;
  bool DiscoveryInFlight = false;
  std::optional<Clock::time_point> ProbeStarted;      // never, until the first
  std::optional<Clock::time_point> DiscoveryStarted;  // never, until the first
  bool ReloadWanted = false;  // the error page's register answered: the next tick reloads it
};

// What the schedule looks at.
struct WatchView {
  bool Lost = false;              // the last applied result had no address (not merely not yet connected)
  bool Searching = false;         // a search or typed check is in flight: it looks for itself
  bool ErrorPageInFront = false;  // the foreground window is the error page of the opened address
  bool HaveAddress = false;       // there is an address to probe
  bool ProbeInFlight = false;
  bool DiscoveryInFlight = false;
  std::optional<Millis> SinceProbe = std::nullopt;      // since the last probe began; nullopt: never
  std::optional<Millis> SinceDiscovery = std::nullopt;  // since the last discovery began; nullopt: never
};

struct WatchPlan {
  bool Probe = false;
  bool Discover = false;
  bool operator==(const WatchPlan&) const = default;
};

// At most one probe and one discovery in flight, at most one of each per interval. The probe runs
// while the error page is in front, and while lost with no search running; discovery only while
// lost with no search running. While connected with the waiter page in front nothing is sent.
WatchPlan planWatch(const WatchView& view);

// The view's "since" from a start time, nullopt when there was none.
std::optional<Millis> sinceStart(const std::optional<Clock::time_point>& started, Clock::time_point now);
