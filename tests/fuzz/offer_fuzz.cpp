// Fuzzes the discovery offer parser: any datagram from any sender. An accepted offer must name a
// valid host label and carry the sender's own private address, whatever the text says.
// Input: the datagram, then (read from the end) one byte whose low bit picks a 16-byte sender over
// a 4-byte one, then the sender's bytes, last byte of the input first.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "discovery/address.h"
#include "discovery/offer.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  IpAddress source;
  source.Bytes.resize(input.ConsumeBool() ? 16 : 4);
  for (auto& byte : source.Bytes) byte = input.ConsumeIntegral<std::uint8_t>();
  const std::string datagram = input.ConsumeRemainingBytesAsString();

  const auto offer = parseOffer(datagram, source);
  if (!offer) return 0;
  fuzzCheck(datagram.size() <= kMaxOfferBytes, "longer datagrams are dropped whole");
  fuzzCheck(datagram.starts_with(std::string(kOfferTag) + "|" + offer->Name + "|"),
            "an offer is the tag and the announced name, in that order");
  fuzzCheck(hostLabel(offer->Name), "the announced name is a host label");
  fuzzCheck(privateIP(source), "offers come from private senders only");
  const auto sender = ipv4Of(source);
  fuzzCheck(sender && offer->IP == ipv4Text(*sender), "the address is the sender's canonical text, never the text's");
  return 0;
}
