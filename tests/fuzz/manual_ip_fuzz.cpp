// Fuzzes the typed-address parser: whatever staff type or paste, an accepted address is a canonical
// private IPv4 text that parses back to itself.
#include <cstdint>
#include <string_view>

#include "discovery/address.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto address = parseManualIP(text);
  if (!address) return 0;
  fuzzCheck(address->size() >= 7 && address->size() <= 15, "an accepted address is dotted IPv4 text");
  const auto again = parseManualIP(*address);
  fuzzCheck(again && *again == *address, "the canonical text parses back to itself");
  const auto parsed = parseIP(*address);
  fuzzCheck(parsed && privateIP(*parsed), "an accepted address is private");
  return 0;
}
