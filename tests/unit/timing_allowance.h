// How much time above a bound a timing test allows. Sanitizer builds run several times slower and
// are there to find races and memory errors, not to time milliseconds: the allowance above each
// bound grows there, while the bound itself and the direction of every assertion stay.
#pragma once

#include "os/context.h"

#ifdef EK_SANITIZER_BUILD
inline constexpr int kAllowanceFactor = 4;
#else
inline constexpr int kAllowanceFactor = 1;
#endif

// `bound` plus `allowance`, the allowance scaled for slow builds.
constexpr long long within(Millis bound, Millis allowance) {
  return bound.count() + allowance.count() * kAllowanceFactor;
}
