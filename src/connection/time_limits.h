// How long the program gives each network job, shared by the controller and ekdiag (whose
// commands must take exactly as long as the program's own).
#pragma once

#include "discovery/probe.h"
#include "os/context.h"

inline constexpr Millis kSearchTimeout{13000};       // one whole search (findMain)
inline constexpr Millis kManualCheckTimeout{4000};   // the probe of a typed address
// The periodic probe of the connected register, and the watch's probes: room for a known address's
// two tries, so that an answer lost on a slow, lossy link is asked for again before the register is
// searched for. An absent register fails in two connect limits (5 s), a refusing one at once.
inline constexpr Millis kRecheckTimeout = 2 * kKnownAddressProbeLimits.Overall;  // 9 s
// The same after a network change, when the register has likely moved: a quick try that a link
// without losses answers (a round trip up to 1.2 s); its second try runs beside the search's sweep.
inline constexpr Millis kChangeRecheckTimeout{1500};
inline constexpr Millis kRescanInterval{15000};      // between two periodic checks (the main window's timer)
