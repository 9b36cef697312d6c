// The restart bounds after a crash, and the history text a crashed instance hands to the next one.
#include "crash/crash_restart.h"

#include <charconv>
#include <cstdint>

namespace {

// Appends at the end, so callers must add times oldest first. A full array first shifts left,
// dropping its oldest entry; without that the write would land past the array.
void keepNewest(RestartHistory& history, Millis time) {
  if (history.Count == history.Times.size()) {
    for (std::size_t i = 1; i < history.Count; ++i) history.Times[i - 1] = history.Times[i];
    --history.Count;
  }
  history.Times[history.Count++] = time;
}

}  // namespace

// Restarts at 100000, 400000 and 500000 all count for a crash at 650000, which gives
// TooManyRestarts. For a crash at 700000 the first is exactly 600000 old and drops out, so Next
// becomes 400000, 500000, 700000.
RestartDecision decideRestart(const RestartHistory& earlier, Millis started, Millis crashed) {
  RestartDecision decision;
  for (std::size_t i = 0; i < earlier.Count; ++i) {
    // A time after the crash cannot be older than the window, so it counts.
    if (crashed - earlier.Times[i] < kRestartWindow) keepNewest(decision.Next, earlier.Times[i]);
  }
  // Tested first, so a short run reports RanTooShort even when three restarts are in the window.
  if (crashed - started < kMinimumRunBeforeRestart) {
    decision.Verdict = RestartVerdict::RanTooShort;
  } else if (decision.Next.Count >= kRestartsPerWindow) {
    decision.Verdict = RestartVerdict::TooManyRestarts;
  } else {
    // Only a granted restart is recorded, and at most two entries precede it, so nothing is
    // shifted out.
    keepNewest(decision.Next, crashed);
  }
  return decision;
}

RestartHistoryText formatRestartHistory(const RestartHistory& history) {
  RestartHistoryText text;
  for (std::size_t i = 0; i < history.Count; ++i) {
    if (i > 0) text.append(",");
    text.appendDecimal(static_cast<std::uint64_t>(history.Times[i].count()));
  }
  return text;
}

RestartHistory parseRestartHistory(std::string_view text) {
  RestartHistory history;
  if (text.empty()) return history;
  const char* cursor = text.data();
  const char* const end = text.data() + text.size();
  while (true) {
    std::uint64_t value = 0;
    const auto [next, error] = std::from_chars(cursor, end, value);
    // The range check must precede the cast to the signed count. An empty field, as in "5,,7" or
    // after a trailing comma, fails from_chars and discards the times already read.
    if (error != std::errc() || value > static_cast<std::uint64_t>(Millis::max().count())) return {};
    keepNewest(history, Millis(static_cast<Millis::rep>(value)));
    if (next == end) return history;
    if (*next != ',') return {};
    cursor = next + 1;
  }
}

std::string_view restartVerdictText(RestartVerdict verdict) {
  switch (verdict) {
    case RestartVerdict::Restart:
      return "Restarting after the crash";
    case RestartVerdict::RanTooShort:
      return "Not restarting after the crash: the program ran less than a minute";
    case RestartVerdict::TooManyRestarts:
      return "Not restarting after the crash: three restarts within ten minutes";
  }
  return {};
}
