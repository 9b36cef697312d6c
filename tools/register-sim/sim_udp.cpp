// register-sim's UDP side: the discovery responder, its offer and the junk it can flood with.
#include <iterator>
#include <string_view>

#include "discovery/offer.h"
#include "register-sim/sim_state.h"
#include "register-sim/sim_udp.h"

namespace {
// A searcher's receive buffer holds a few hundred small datagrams; sent in paced bursts, a junk
// flood reaches its offer parser instead of only the kernel's drop counter.
constexpr int kJunkBurst = 50;
// One pause between bursts limits a flood to about 50 datagrams per 10 ms: 1000 of them take 19
// pauses, roughly 190 ms.
constexpr Millis kJunkPause{10};
}  // namespace

// Serves one datagram at a time, so further discoveries wait in the socket while it delays or
// floods. The offer is built once, as the options and the HTTP port are set before the thread
// starts.
void udpLoop(SimState& state) {
  std::vector<char> buffer(64 * 1024);
  const std::string offer = simOffer(state.Options, state.HttpPort);
  while (!done(state.Stop)) {
    const auto datagram = receiveFrom(state.Stop, state.UdpSocket, buffer, Clock::time_point::max());
    // Keeps a socket that fails at once every time from spinning the loop. The result can be
    // ignored, since the loop condition checks Stop again.
    if (datagram.Status == NetStatus::Error) sleepFor(state.Stop, Millis(10));
    if (datagram.Status != NetStatus::Ok || datagram.Truncated) continue;
    if (std::string_view(buffer.data(), datagram.Length) != kDiscoverDatagram) {
      logLine(state.Options, endpointText(datagram.From) + " ignored a datagram of " +
                                 std::to_string(datagram.Length) + " bytes");
      continue;
    }
    // A stop during the delay ends the loop with the discovery unanswered.
    if (state.Options.OfferDelayMs > 0 && !sleepFor(state.Stop, Millis(state.Options.OfferDelayMs))) break;
    for (int i = 0; i < state.Options.OfferRepeat; ++i) sendTo(state.UdpSocket, datagram.From, offer);
    // Declared outside the loop so the log can tell how many were sent: a stop in the pause at
    // junk 100 leaves indices 0 to 99 sent.
    int junk = 0;
    for (; junk < state.Options.OfferJunk; ++junk) {
      if (junk > 0 && junk % kJunkBurst == 0 && !sleepFor(state.Stop, kJunkPause)) break;
      sendTo(state.UdpSocket, datagram.From, simJunkOffer(static_cast<std::size_t>(junk)));
    }
    logLine(state.Options, endpointText(datagram.From) + " discovery -> offer of " +
                               std::to_string(offer.size()) + " bytes x" +
                               std::to_string(state.Options.OfferRepeat) +
                               (state.Options.OfferJunk > 0 ? " + junk x" + std::to_string(junk) : ""));
  }
}

std::string simOffer(const SimOptions& options, std::uint16_t httpPort) {
  std::string offer = options.OfferText
                          ? *options.OfferText
                          : std::string(kOfferTag) + "|" + options.Name + "|" + std::to_string(httpPort);
  // Padding only lengthens. A 30-byte offer with OfferSize 512 gains 482 x's, directly after the
  // port digits unless OfferText replaced the text; a longer offer stays uncut.
  if (offer.size() < options.OfferSize) offer.append(options.OfferSize - offer.size(), 'x');
  return offer;
}

std::string simJunkOffer(std::size_t index) {
  const std::string tag = std::string(kOfferTag) + "|";
  switch (index % kSimJunkKinds) {
    case 0:
      return "ZENTAROK_OFFER_V2|KASA|8787";
    case 1:
      return "zentarok_offer_v1|KASA|8787";
    case 2:
      return tag + "KASA";
    case 3:
      return tag + "KASA|8787|x";
    case 4:
      return {};
    case 5: {
      // A valid offer, but too long to be one.
      static constexpr std::size_t kSizes[] = {513, 1472, 9000};
      std::string offer = tag + "KASA|";
      // The quotient is the cycle number: index 5 gives 513 bytes, 15 gives 1472, 25 gives 9000
      // and 35 gives 513 again. The size counts the whole datagram, tag included.
      offer.resize(kSizes[(index / kSimJunkKinds) % std::size(kSizes)], 'x');
      return offer;
    }
    case 6:
      return tag + "\xFF\xFE|8787";
    case 7:
      // The NUL is added as a counted string, because a plain literal would be cut off at it.
      return tag + "KA" + std::string(1, '\0') + "SA|8787";
    case 8:
      return tag + std::string(64, 'K') + "|8787";
    default:
      return std::string(kDiscoverDatagram);
  }
}
