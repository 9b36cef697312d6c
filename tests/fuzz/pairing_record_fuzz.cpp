// Fuzzes the pairing-record readers, the JSON record and the legacy two-line text, over a pair that
// already holds values (as when the record fills what the legacy text left). Whatever a damaged
// file holds, a legacy address that comes out is one the typed-address rules accept, and the record
// written from the result reads back to a pair that survives every later save and load unchanged
// (bytes that are not UTF-8, as in a legacy file saved in an ANSI code page, become U+FFFD once).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "connection/pairing_record.h"
#include "discovery/address.h"
#include "fuzz_check.h"

namespace {
const Pair kBefore{"ONCEKI", "192.168.1.20"};

Pair savedAndLoaded(const Pair& pair) {
  Pair loaded{"x", "y"};
  decodePairJson(serializePair(pair), loaded);
  return loaded;
}

void checkRoundTrip(const Pair& pair) {
  const Pair once = savedAndLoaded(pair);
  fuzzCheck(once.IP == pair.IP, "a saved address loads back unchanged");
  fuzzCheck(savedAndLoaded(once) == once, "a loaded record saved again loads back unchanged");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool legacy = input.ConsumeBool();
  const std::string text = input.ConsumeRemainingBytesAsString();

  Pair pair = kBefore;
  if (legacy) {
    applyLegacyRecord(text, pair);
    fuzzCheck(pair.IP == kBefore.IP || parseManualIP(pair.IP) == pair.IP,
              "a legacy address is a canonical typed address");
    fuzzCheck(pair.Name.size() < 64, "a legacy name is shorter than 64 bytes");
  } else {
    decodePairJson(text, pair);
  }
  checkRoundTrip(pair);
  return 0;
}
