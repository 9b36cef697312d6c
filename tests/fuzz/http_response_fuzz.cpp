// Fuzzes the HTTP response reader. The input is the byte stream; the fuzzer also chooses the body
// limit and how the stream is cut into pieces (taken from the end of the input). The stream read in
// those pieces must give exactly what the whole stream read at once gives: a split point that
// changes the outcome is a bug the probe would hit on a slow or chatty network.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "discovery/http_response.h"
#include "fuzz_check.h"

namespace {
bool sameOutcome(const HttpResponse& a, const HttpResponse& b) {
  return a.Status == b.Status && a.Headers == b.Headers && a.HeadersComplete == b.HeadersComplete &&
         a.Body == b.Body && a.BodyComplete == b.BodyComplete && a.Error == b.Error && a.Phase == b.Phase;
}

void checkLimits(const HttpResponse& response) {
  fuzzCheck(response.Body.size() <= response.BodyLimit, "the kept body stays within the body limit");
  fuzzCheck(response.HeaderBytes <= kMaxHeaderBytes, "the header blocks stay within the header cap");
  fuzzCheck(response.Line.size() <= kMaxHeaderBytes + kMaxChunkLineBytes, "an unfinished line stays bounded");
  fuzzCheck((response.Phase == HttpPhase::Failed) == (response.Error != HttpError::None),
            "the reader fails exactly when it names an error");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::size_t bodyLimit = input.ConsumeIntegralInRange<std::size_t>(0, 16384);
  const bool peerCloses = input.ConsumeBool();
  std::vector<std::string> pieces;
  std::string stream;
  while (input.remaining_bytes() > 0) {
    const auto length = input.ConsumeIntegralInRange<std::size_t>(1, 512);
    pieces.push_back(input.ConsumeBytesAsString(length));
    stream += pieces.back();
  }

  HttpResponse whole;
  whole.BodyLimit = bodyLimit;
  feedResponse(whole, stream);
  HttpResponse split;
  split.BodyLimit = bodyLimit;
  for (const auto& piece : pieces) {
    feedResponse(split, piece);
    checkLimits(split);
  }
  fuzzCheck(sameOutcome(whole, split), "pieces read like the whole stream");

  if (peerCloses) {
    endOfResponse(whole);
    endOfResponse(split);
    checkLimits(split);
    fuzzCheck(sameOutcome(whole, split), "the end of the stream ends both readers alike");
    fuzzCheck(split.Phase == HttpPhase::Done || split.Phase == HttpPhase::Failed,
              "after the end of the stream the reader is finished");
  }
  if (split.BodyComplete) fuzzCheck(bodyReady(split), "a complete body is ready");
  return 0;
}
