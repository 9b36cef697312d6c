// The watch: the schedule rule, and the probe and discovery tasks that bring a lost register back
// at once, or reload the browser's error page once its register answers again.
#include "connection/controller_watch.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "connection/connection_log.h"
#include "connection/controller.h"
#include "connection/controller_calls.h"
#include "connection/time_limits.h"
#include "discovery/offer_gate.h"
#include "discovery/probe.h"
#include "discovery/selection.h"
#include "discovery/udp_find.h"
#include "window_rules/waiter_window.h"

namespace {

bool due(const std::optional<Millis>& since, Millis interval) {
  return !since || *since + kWatchTick / 2 >= interval;
}

// Hands a register found by the watch to receiveStatus, as a search's result would be. Only while
// the loss still stands and nothing else speaks for the connection: a search or typed check in
// flight gives its own answer, and a result already waiting is applied first.
bool deliver(Controller& controller, const ScanResult& found) {
  {
    std::lock_guard lock(controller.State.Mutex);
    const ConnState& state = controller.State;
    if (!state.Lost || state.Connected || state.Scanning || !state.Results.empty()) return false;
    controller.State.Results.push_back(PendingResult{found, std::nullopt});
  }
  controller.Port.PostResult();
  return true;
}

// What one watch probe is for: the error page of the opened address, the lost register's last address,
// or both when they are one.
struct ProbeJob {
  std::string Address;
  bool ForErrorPage = false;
  bool ForLoss = false;
  Pair Saved;
};

void probeWatchedAddress(Controller& controller, const ProbeJob& job, const Context& tasks) {
  const bool ok = answersWithin(controller.Port, tasks, job.Address, kRecheckTimeout);
  {
    std::lock_guard lock(controller.State.Mutex);
    ConnState& state = controller.State;
    state.Watch.ProbeInFlight = false;
    if (ok && job.ForErrorPage && state.OpenedIP == job.Address) state.Watch.ReloadWanted = true;
  }
  if (ok && job.ForLoss) deliver(controller, scanResultOf(ScanOutcome::RememberedAddress, job.Saved, {job.Saved}));
}

// One probe of an offer's sender through the port, cut short when the round ends.
ProbeOutcome probeOffer(const ControllerPort& port, const Context& round, const Pair& offer,
                        const Pair& saved) {
  if (!port.ProbeRegister) missingPortSlot("ProbeRegister");
  return port.ProbeRegister(round, offer.IP, kRegisterHttpPort, offerProbeLimits(offer.IP, saved.IP));
}

// One discovery round. Every offer is only a claim until its sender serves the waiter page, and which
// offers are probed, with what limits, is the search's own rule (offer_gate.h); the datagram goes to
// the broadcast addresses alone, so a sender's share is one offer per broadcast address. The round
// has no queue of its own: a first offer is probed as it arrives, and the repeats the gate keeps are
// probed once the listening is over, when no first offer can come any more. The round's verified
// registers are chosen from at its end by the search's own rule (selectRegister: the remembered
// name, the remembered address first among several under it, else the only one), so several
// registers still connect none and a second machine under the remembered name never wins over the
// remembered address by answering first. The remembered name at the remembered address ends the
// round at once: nothing could be chosen over it. The remembered name at a new address ends the
// listening early only once the remembered address itself has been asked and does not serve the
// page: then no answer to come could be chosen over the new one (a register back at the old address
// in the next second is the watch probe's to find). Offers already taken in are still verified, so
// machines on the LAN that answered the same datagram are chosen among and named; only a later
// answer (a slow link's) goes unheard this round.
void runDiscovery(Controller& controller, const Pair& saved, const Context& parent) {
  ControllerPort& port = controller.Port;
  if (!port.Discover) missingPortSlot("Discover");
  if (!port.Broadcasts) missingPortSlot("Broadcasts");
  const std::vector<std::string> broadcasts = port.Broadcasts();
  OfferGate offers{broadcasts.size()};
  const Context round = withTimeout(parent, kWatchRoundLimit);
  const Context listening = withTimeout(round, kListenWindow);
  MergeTable verified;
  bool settled = false;
  bool rememberedAsked = false;
  bool endedEarly = false;
  const auto verify = [&](const Pair& offer) {
    const ProbeOutcome outcome = probeOffer(port, round, offer, saved);
    if (!outcome.Ok) {
      offers.failed(offer.IP, outcome);
      return;
    }
    mergeFinding(verified, offer);
    if (saved.Name.empty() || !sameNameIgnoringCase(offer.Name, saved.Name)) return;
    if (offer.IP == saved.IP) {
      deliver(controller, selectRegister(verified, saved.Name, saved.IP));
      settled = true;
      cancel(listening);
      return;
    }
    if (rememberedAsked || saved.IP.empty()) return;
    rememberedAsked = true;
    // Asked within the listening window only, so the round never lasts longer than it did.
    if (!answersWithin(port, listening, saved.IP, kRecheckTimeout) && !done(listening)) {
      endedEarly = true;
      cancel(listening);
    }
  };
  port.Discover(listening, broadcasts, [&](const Pair& offer) {
    if (settled || (done(listening) && !endedEarly)) return;
    if (offers.admit(offer) == OfferGate::Turn::Now) verify(offer);
  });
  cancel(listening);
  while (!settled && !done(round)) {
    const auto repeat = offers.nextDeferred();
    if (!repeat) break;
    verify(*repeat);
  }
  cancel(round);
  if (!settled && !verified.empty()) {
    const ScanResult chosen = selectRegister(verified, saved.Name, saved.IP);
    if (!chosen.Selected.IP.empty()) deliver(controller, chosen);
  }
  std::lock_guard lock(controller.State.Mutex);
  controller.State.Watch.DiscoveryInFlight = false;
}

}  // namespace

WatchPlan planWatch(const WatchView& view) {
  const bool watchingLoss = view.Lost && !view.Searching;
  WatchPlan plan;
  plan.Probe = view.HaveAddress && (view.ErrorPageInFront || watchingLoss) && !view.ProbeInFlight &&
               due(view.SinceProbe, kWatchProbeInterval);
  plan.Discover = watchingLoss && !view.DiscoveryInFlight && due(view.SinceDiscovery, kWatchDiscoveryInterval);
  return plan;
}

std::optional<Millis> sinceStart(const std::optional<Clock::time_point>& started, Clock::time_point now) {
  if (!started) return std::nullopt;
  return std::chrono::duration_cast<Millis>(now - *started);
}

void watchRegister(Controller& controller, const std::string& foregroundTitle, Clock::time_point now) {
  ConnState& state = controller.State;
  WatchPlan plan;
  ProbeJob probe;
  bool reload = false;
  std::string opened;
  {
    std::lock_guard lock(state.Mutex);
    WatchTrack& watch = state.Watch;
    opened = state.OpenedIP;
    const bool errorPage = isErrorPageTitle(foregroundTitle, opened);
    // A reload is wanted only for the page that was in front when its register answered.
    reload = std::exchange(watch.ReloadWanted, false) && errorPage;
    // The error page's own address first; the lost register's last address otherwise.
    probe.ForErrorPage = errorPage;
    probe.Address = errorPage ? opened : state.Saved.IP;
    probe.ForLoss = state.Lost && probe.Address == state.Saved.IP;
    probe.Saved = state.Saved;
    const WatchView view{.Lost = state.Lost,
                         .Searching = state.Scanning,
                         .ErrorPageInFront = errorPage,
                         .HaveAddress = !probe.Address.empty(),
                         .ProbeInFlight = watch.ProbeInFlight,
                         .DiscoveryInFlight = watch.DiscoveryInFlight,
                         .SinceProbe = sinceStart(watch.ProbeStarted, now),
                         .SinceDiscovery = sinceStart(watch.DiscoveryStarted, now)};
    plan = planWatch(view);
    if (plan.Probe) {
      watch.ProbeInFlight = true;
      watch.ProbeStarted = now;
    }
    if (plan.Discover) {
      watch.DiscoveryInFlight = true;
      watch.DiscoveryStarted = now;
    }
  }
  if (reload && controller.Port.ReloadErrorPage(opened)) {
    appendLog(controller.DataFolder, "Reloaded error page " + opened);
  }
  // A task that cannot start leaves nothing in flight; the next due tick tries again.
  const auto probeTask = [&controller, probe](const Context& tasks) {
    probeWatchedAddress(controller, probe, tasks);
  };
  if (plan.Probe && !startControllerTask(controller, probeTask)) {
    std::lock_guard lock(state.Mutex);
    state.Watch.ProbeInFlight = false;
  }
  const auto discoveryTask = [&controller, saved = probe.Saved](const Context& tasks) {
    runDiscovery(controller, saved, tasks);
  };
  if (plan.Discover && !startControllerTask(controller, discoveryTask)) {
    std::lock_guard lock(state.Mutex);
    state.Watch.DiscoveryInFlight = false;
  }
}
