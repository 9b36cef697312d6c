// findMain: the cheap, certain ways first, then the sweep. The sweep is one UDP task, up to 48
// probe workers and a closer, joined by two bounded queues and one deadline; findMain itself is
// the only reader of the results.
#include "discovery/search.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "discovery/offer.h"
#include "discovery/probe.h"
#include "discovery/selection.h"
#include "discovery/udp_find.h"

namespace {
ScanResult singleResult(const Pair& pair, const char* message) {
  return ScanResult{{pair}, pair, message};
}

// Counts the sweep's producers; the closer closes the results once the count reaches zero, so the
// reader's loop ends only after every producer has gone.
struct ProducerCount {
  std::mutex Mutex;
  std::condition_variable AllDone;
  int Running = 0;

  void finishOne() {
    std::lock_guard lock(Mutex);
    if (--Running == 0) AllDone.notify_all();
  }
  void waitAll() {
    std::unique_lock lock(Mutex);
    AllDone.wait(lock, [&] { return Running == 0; });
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

  ProducerCount producers;
  producers.Running = static_cast<int>(workers) + 1;
  std::vector<std::thread> tasks;
  tasks.emplace_back([&] {
    udpFind(search, targets.broadcasts, targets.hosts, results, setup.UdpPort);
    producers.finishOne();
  });
  for (std::size_t i = 0; i < workers; ++i) {
    tasks.emplace_back([&] {
      probeWorker(search, work, results, setup);
      producers.finishOne();
    });
  }
  for (const auto& host : targets.hosts) work.tryPush(host);  // room for all: never waits
  work.close();
  tasks.emplace_back([&] {
    producers.waitAll();
    results.close();
  });

  MergeTable table;
  // Senders whose offer failed its probe. Offers are probed one after another here, so a device
  // that keeps offering but answers slowly (up to the 1.8 s probe limit each time) could otherwise
  // use up the whole deadline and push a real register's own offer past it.
  std::set<std::string> refusedSenders;
  while (auto item = results.pop()) {
    if (item->IP.empty()) continue;
    // An offer is only a claim: its sender must serve the waiter page too. Repeated offers are
    // probed again, before the merge looks at them, unless that sender already failed.
    if (!item->Name.empty()) {
      reportOffer(setup.Observer, *item);
      if (refusedSenders.contains(item->IP)) continue;
      if (!probeObserved(search, *item, setup.HttpPort, SearchStage::Offer, setup.Observer)) {
        refusedSenders.insert(item->IP);
        continue;
      }
    }
    mergeFinding(table, *item);
  }
  for (auto& task : tasks) task.join();
  cancel(search);
  return selectRegister(table, savedName);
}
}  // namespace

ScanResult findMain(const Context& context, const std::string& savedName, const std::string& savedIP) {
  return findMain(context, savedName, savedIP, SearchSetup{});
}

ScanResult findMain(const Context& context, const std::string& savedName, const std::string& savedIP,
                    const SearchSetup& setup) {
  if (!savedIP.empty() &&
      probeObserved(context, Pair{"", savedIP}, setup.HttpPort, SearchStage::Remembered, setup.Observer)) {
    return singleResult(Pair{savedName, savedIP}, kMsgRememberedAddress);
  }
  if (!savedName.empty()) {
    const auto addresses = setup.Lookup ? setup.Lookup(context, savedName) : lookupPairedHost(context, savedName);
    for (const auto& address : addresses) {
      if (probeObserved(context, Pair{"", address}, setup.HttpPort, SearchStage::Name, setup.Observer)) {
        return singleResult(Pair{savedName, address}, kMsgRememberedName);
      }
    }
  }
  const auto targets = setup.Targets ? setup.Targets() : networkIPs();
  if (targets.hosts.empty()) return ScanResult{{}, {}, kMsgNoPrivateAddress};
  return sweep(context, savedName, targets, setup);
}
