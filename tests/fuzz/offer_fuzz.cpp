// Fuzzes the discovery offer parser: any datagram from any sender. An accepted offer must name a
// valid host label and carry the sender's own private address, whatever the text says.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "discovery/address.h"
#include "discovery/offer.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  IpAddress source;
  for (auto& byte : source.Bytes) byte = input.ConsumeIntegral<std::uint8_t>();
  const std::string datagram = input.ConsumeRemainingBytesAsString();

  const auto offer = parseOffer(datagram, source);
  if (!offer) return 0;
  fuzzCheck(datagram.size() <= kMaxOfferBytes, "longer datagrams are dropped whole");
  fuzzCheck(datagram.starts_with(kOfferTag), "an offer starts with the tag");
  fuzzCheck(hostLabel(offer->Name), "the announced name is a host label");
  fuzzCheck(privateIP(source), "offers come from private senders only");
  const auto sender = parseIP(offer->IP);
  fuzzCheck(sender && *sender == source, "the address is the sender's, never the text's");
  return 0;
}
