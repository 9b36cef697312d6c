// findMain: the cheap, certain ways first, then the sweep. The sweep is one UDP task, up to 48
// probe workers and a closer, joined by two bounded queues and one deadline; findMain itself is
// the only reader of the results.
#include "discovery/search.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "discovery/address.h"
#include "discovery/offer.h"
#include "discovery/probe.h"
#include "discovery/scan_targets.h"
#include "discovery/selection.h"
#include "discovery/udp_find.h"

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

// Which offers are probed. Offers are probed one after another in findMain, so a sender must not
// be able to spend the deadline on them. An honest register answers each discovery datagram that
// reaches it once: one per broadcast address plus the one sent to its own address; offers beyond
// that count are a flood and are dropped unprobed. A sender whose probe failed slowly (it took the
// connection, then ran into the header or body limit) is not probed again at all. A quick failure
// (a reset, or a first SYN lost on Wi-Fi) leaves the sender's later offers their chance, so a real
// register keeps its name when its first connection is lost.
struct OfferGate {
  std::size_t PerSender;
  std::map<std::string, std::size_t> Probed{};
  std::set<std::string> Refused{};

  bool admit(const std::string& sender) { return !Refused.contains(sender) && ++Probed[sender] <= PerSender; }
  void failed(const std::string& sender, Clock::duration cost) {
    if (cost >= kProbeHeaderLimit) Refused.insert(sender);
  }
};

void probeWorker(const Context& search, BoundedQueue<std::string>& work, BoundedQueue<Pair>& results,
                 const SearchSetup& setup) {
  while (auto address = work.pop()) {
    if (done(search)) return;
    const Pair target{"", *address};
    if (probeObserved(search, target, setup.HttpPort, SearchStage::Sweep, setup.Observer) &&
        !results.push(search, target))
      return;
  }
}

ScanResult sweep(const Context& context, const std::string& savedName, const ScanTargets& targets,
                 const SearchSetup& setup) {
  const auto search = withTimeout(context, kSweepTimeout);
  BoundedQueue<Pair> results(targets.hosts.size() + 20);
  BoundedQueue<std::string> work(targets.hosts.size());
  const auto workers = std::min<std::size_t>(targets.hosts.size(), kMaxProbeWorkers);

  // Declared after the queues and the count, so that on every way out the tasks are joined first.
  ProducerCount producers{results};
  TaskGroup tasks(setup.StartThread);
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
  for (std::size_t i = 0; i < workers; ++i) {
    if (!startProducer([&] { probeWorker(search, work, results, setup); })) break;
  }
  for (const auto& host : targets.hosts) work.tryPush(host);  // room for all: never waits
  work.close();
  producers.finishOne();  // findMain's own hold: from here the last producer closes the results

  MergeTable table;
  OfferGate offers{targets.broadcasts.size() + 1};
  while (auto item = results.pop()) {
    if (item->IP.empty()) continue;
    // An offer is only a claim: its sender must serve the waiter page too. Repeated offers are
    // probed again, before the merge looks at them, as far as the gate lets them through.
    if (!item->Name.empty()) {
      reportOffer(setup.Observer, *item);
      if (!offers.admit(item->IP)) continue;
      const auto started = Clock::now();
      if (!probeObserved(search, *item, setup.HttpPort, SearchStage::Offer, setup.Observer)) {
        offers.failed(item->IP, Clock::now() - started);
        continue;
      }
    }
    mergeFinding(table, *item);
  }
  tasks.joinAll();
  cancel(search);
  return selectRegister(table, savedName);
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
  if (canonicalIPv4(savedIP) &&
      probeObserved(context, Pair{"", savedIP}, setup.HttpPort, SearchStage::Remembered, setup.Observer)) {
    return singleResult(Pair{savedName, savedIP}, ScanOutcome::RememberedAddress);
  }
  if (!savedName.empty()) {
    const auto addresses = setup.Lookup ? setup.Lookup(context, savedName) : lookupPairedHost(context, savedName);
    for (const auto& address : addresses) {
      if (probeObserved(context, Pair{"", address}, setup.HttpPort, SearchStage::Name, setup.Observer)) {
        return singleResult(Pair{savedName, address}, ScanOutcome::RememberedName);
      }
    }
  }
  const auto targets = setup.Targets ? setup.Targets() : networkIPs();
  if (targets.hosts.empty()) return scanResultOf(ScanOutcome::NoPrivateAddress);
  return sweep(context, savedName, targets, setup);
}
