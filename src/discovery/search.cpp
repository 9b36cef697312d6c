// findMain: the cheap, certain ways first, then the sweep. The sweep is one UDP task and up to 48
// probe workers, joined by two bounded queues and one deadline; the last of them to finish closes
// the results, and findMain itself is their only reader.
#include "discovery/search.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "discovery/address.h"
#include "discovery/offer.h"
#include "discovery/offer_gate.h"
#include "discovery/probe.h"
#include "discovery/scan_targets.h"
#include "discovery/selection.h"
#include "discovery/udp_find.h"
#include "os/bounded_queue.h"

namespace {
ScanResult singleResult(const Pair& pair, ScanOutcome outcome) { return scanResultOf(outcome, pair, {pair}); }

// Counts the sweep's producers, plus one hold of findMain's own while it starts them. Whoever
// finishes last closes the results, so the reader's loop ends only after every producer has gone,
// however many of them could be started.
struct ProducerCount {
  BoundedQueue<Pair>& Results;
  std::mutex Mutex{};
  int Running = 1;

  void addOne() {
    std::lock_guard lock(Mutex);
    ++Running;
  }
  void finishOne() {
    std::lock_guard lock(Mutex);
    if (--Running == 0) Results.close();
  }
};

// The sweep's way out when something throws while it starts its tasks (a thread or a copy that
// finds no memory): before the tasks are joined, no worker may still wait for work, no task for the
// deadline, and findMain's hold must be given back, or the join would wait for good.
struct SweepUnwind {
  BoundedQueue<std::string>& Work;
  const Context& Search;
  ProducerCount& Producers;
  bool HoldGiven = false;

  void giveHold() {
    HoldGiven = true;
    Producers.finishOne();
  }
  ~SweepUnwind() {
    if (HoldGiven) return;
    Work.close();
    cancel(Search);
    giveHold();
  }
};

// An item to look at, and whether it is a repeat taken from the gate's list (already admitted).
struct NextItem {
  Pair Item;
  bool Deferred = false;
};

// Whatever waits in the results first, then a deferred repeat, and only when neither is there, a
// wait for the results; nullopt once all are used up.
std::optional<NextItem> nextItem(BoundedQueue<Pair>& results, OfferGate& offers) {
  if (auto item = results.tryPop()) return NextItem{std::move(*item)};
  if (auto repeat = offers.nextDeferred()) return NextItem{std::move(*repeat), true};
  if (auto item = results.pop()) return NextItem{std::move(*item)};
  return std::nullopt;
}

void probeWorker(const Context& search, BoundedQueue<std::string>& work, BoundedQueue<Pair>& results,
                 const SearchSetup& setup) {
  while (auto address = work.pop()) {
    if (done(search)) return;
    const Pair target{"", *address};
    if (probeObserved(search, target, setup.HttpPort, SearchStage::Sweep, setup.Observer).Ok &&
        !results.push(search, target))
      return;
  }
}

// The remembered address's second try, beside the sweep so that a slow link's retry costs the sweep
// nothing: when it answers, the search ends as if the first try had, and the sweep is cut short.
struct SecondTry {
  std::string Address;  // empty: no second try (the first one did not time out)
  std::atomic<bool> Answered = false;
};

ScanResult sweep(const Context& context, const Pair& saved, const ScanTargets& targets,
                 const SearchSetup& setup, SecondTry& remembered) {
  const std::string& savedName = saved.Name;
  const auto search = withTimeout(context, kSweepTimeout);
  BoundedQueue<Pair> results(targets.hosts.size() + 20);
  BoundedQueue<std::string> work(targets.hosts.size());
  const auto workers = std::min<std::size_t>(targets.hosts.size(), kMaxProbeWorkers);

  // Declared after the queues and the count, so that on every way out the tasks are joined first,
  // and the unwind after the tasks, so that it comes before their join.
  ProducerCount producers{results};
  TaskGroup tasks(setup.StartThread);
  SweepUnwind unwind{work, search, producers};
  const auto startProducer = [&](std::function<void()> job) {
    producers.addOne();
    const bool started = tasks.start([&producers, job = std::move(job)] {
      job();
      producers.finishOne();
    });
    if (!started) producers.finishOne();
    return started;
  };
  // A task that cannot be started is done without: no offers, or fewer probes at a time.
  startProducer([&] { udpFind(search, targets.broadcasts, targets.hosts, results, setup.UdpPort); });
  if (!remembered.Address.empty()) {
    startProducer([&] {
      const Pair target{"", remembered.Address};
      if (probeObserved(search, target, setup.HttpPort, SearchStage::Remembered, setup.Observer).Ok) {
        remembered.Answered = true;
        cancel(search);
      }
    });
  }
  for (std::size_t i = 0; i < workers; ++i) {
    if (!startProducer([&] { probeWorker(search, work, results, setup); })) break;
  }
  for (const auto& host : targets.hosts) work.tryPush(host);  // room for all: never waits
  work.close();
  unwind.giveHold();  // findMain's own hold: from here the last producer closes the results

  MergeTable table;
  // An honest register hears each broadcast and the datagram sent to its own address.
  OfferGate offers{targets.broadcasts.size() + 1};
  while (auto next = nextItem(results, offers)) {
    const Pair& item = next->Item;
    if (item.IP.empty()) continue;
    // An offer is only a claim: its sender must serve the waiter page too. Repeated offers are
    // probed again, before the merge looks at them, as far as the gate lets them through.
    if (!item.Name.empty()) {
      if (!next->Deferred) {
        reportOffer(setup.Observer, item);
        if (offers.admit(item) != OfferGate::Turn::Now) continue;
      }
      const auto outcome = probeObserved(search, item, setup.HttpPort, SearchStage::Offer,
                                         offerProbeLimits(item.IP, saved.IP), setup.Observer);
      if (!outcome.Ok) {
        offers.failed(item.IP, outcome);
        continue;
      }
    }
    mergeFinding(table, item);
  }
  tasks.joinAll();
  cancel(search);
  if (remembered.Answered) return singleResult(saved, ScanOutcome::RememberedAddress);
  return selectRegister(table, savedName, saved.IP);
}
}  // namespace

ScanResult findMain(const Context& context, const std::string& savedName, const std::string& savedIP) {
  return findMain(context, savedName, savedIP, SearchSetup{});
}

ScanResult findMain(const Context& context, const std::string& savedName, const std::string& savedIP,
                    const SearchSetup& setup) {
  // Only canonical dotted IPv4 may come back as the address: a remembered "::ffff:192.168.1.20"
  // would connect, but then travel into the record and Edge's URL, which cannot open it. Such a
  // text is passed over here; the name or the sweep finds the register and the record is mended.
  SecondTry remembered;
  if (canonicalIPv4(savedIP) && setup.RememberedTried) {
    remembered.Address = savedIP;
  } else if (canonicalIPv4(savedIP)) {
    const auto first =
        probeObserved(context, Pair{"", savedIP}, setup.HttpPort, SearchStage::Remembered, setup.Observer);
    if (first.Ok) return singleResult(Pair{savedName, savedIP}, ScanOutcome::RememberedAddress);
    if (timedOut(first)) remembered.Address = savedIP;
  }
  if (!savedName.empty()) {
    // The lookup gets its own share of the search and no more: a name service that swallows the
    // queries (a modem whose internet line is down) must not eat the sweep's time.
    const Context lookup = withTimeout(context, kNameLookupLimit);
    const auto addresses =
        setup.Lookup ? setup.Lookup(lookup, savedName) : lookupPairedHost(lookup, savedName);
    cancel(lookup);
    for (const auto& address : addresses) {
      if (probeObserved(context, Pair{"", address}, setup.HttpPort, SearchStage::Name, setup.Observer).Ok) {
        return singleResult(Pair{savedName, address}, ScanOutcome::RememberedName);
      }
    }
  }
  const auto targets = setup.Targets ? setup.Targets() : networkIPs();
  if (targets.hosts.empty()) return scanResultOf(ScanOutcome::NoPrivateAddress);
  return sweep(context, Pair{savedName, savedIP}, targets, setup, remembered);
}
