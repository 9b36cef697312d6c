// When the program starts itself again after a crash: not after an instance that ran less than a
// minute, and not after three automatic restarts within ten minutes, so a crash loop ends.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "os/context.h"
#include "os/fixed_text.h"

// Times are milliseconds since the PC started (GetTickCount64): one clock that every process of the
// session reads alike and that a change of the wall clock does not move.
inline constexpr Millis kMinimumRunBeforeRestart{60'000};
inline constexpr Millis kRestartWindow{600'000};
inline constexpr std::size_t kRestartsPerWindow = 3;

// The environment variable through which a crashed instance hands its restart history to the one it
// starts. The new instance reads it once and removes it, so the programs it starts do not inherit it.
inline constexpr const char* kRestartHistoryVariable = "VELMOR_EK_RESTARTS";

// The automatic restarts that led to this instance, oldest first; only those that can still count.
struct RestartHistory {
  std::array<Millis, kRestartsPerWindow> Times{};
  std::size_t Count = 0;
};

enum class RestartVerdict { Restart, RanTooShort, TooManyRestarts };

struct RestartDecision {
  RestartVerdict Verdict = RestartVerdict::Restart;
  // For the new instance: the earlier restarts still inside the window, and this one.
  RestartHistory Next;
};

// The instance started at `started` and crashed at `crashed`. An instance that ran less than
// kMinimumRunBeforeRestart is not restarted (a crash at start would only repeat); nor is one when
// kRestartsPerWindow restarts lie less than kRestartWindow before the crash. Uses no heap.
RestartDecision decideRestart(const RestartHistory& earlier, Millis started, Millis crashed);

// The history as the variable holds it: the times in decimal, oldest first, joined by commas.
using RestartHistoryText = FixedText<kRestartsPerWindow * 21>;
RestartHistoryText formatRestartHistory(const RestartHistory& history);

// Reads that text; anything that is not such a list gives an empty history. Of a longer list the
// newest kRestartsPerWindow are kept.
RestartHistory parseRestartHistory(std::string_view text);

// The log's words for a verdict (English, as every log line).
std::string_view restartVerdictText(RestartVerdict verdict);
