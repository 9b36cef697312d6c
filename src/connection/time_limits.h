// How long the program gives each network job, shared by the controller and ekdiag (whose
// commands must take exactly as long as the program's own).
#pragma once

#include "os/context.h"

inline constexpr Millis kSearchTimeout{13000};       // one whole search (findMain)
inline constexpr Millis kManualCheckTimeout{4000};   // the probe of a typed address
inline constexpr Millis kRecheckTimeout{3000};       // the periodic probe of the connected register
inline constexpr Millis kChangeRecheckTimeout{1500};  // the same after a network change: one try's connect
inline constexpr Millis kRescanInterval{15000};      // between two periodic checks (the main window's timer)
