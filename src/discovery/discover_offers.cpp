// The watch's discovery round: udpFind on a thread of its own, its offers passed on as they come.
#include "discovery/discover_offers.h"

#include <cstddef>

#include "discovery/udp_find.h"
#include "os/bounded_queue.h"
#include "os/task_group.h"

namespace {

// Offers are few (one per broadcast address and register); more than this wait for room.
constexpr std::size_t kOfferQueue = 32;

}  // namespace

void discoverOffers(const Context& context, const std::vector<std::string>& broadcasts,
                    const std::function<void(const Pair&)>& offer, int port) {
  if (broadcasts.empty()) return;
  BoundedQueue<Pair> offers(kOfferQueue);
  TaskGroup listener;
  if (!listener.start([&] {
        udpFind(context, broadcasts, {}, offers, port);
        offers.close();
      })) {
    return;
  }
  while (auto next = offers.pop()) offer(*next);
  listener.joinAll();
}
