// The rule that tells the waiter application's window by its title: the title, upper-cased
// character by character, contains "VELMOR RESTORAN", or it is exactly the address the application
// was opened for (the browser's error page). Portable; windows/overlay reads the title.
#pragma once

#include <string_view>

inline constexpr std::string_view kWaiterTitleMarker = "VELMOR RESTORAN";

// True when the UTF-8 title, upper-cased with the language-neutral simple mapping (no Turkish i
// rule, one character never becomes two), contains kWaiterTitleMarker. Bytes that are not valid
// UTF-8 never take part in a match.
bool overlayTitleMatches(std::string_view utf8Title);

// True when the title is the browser's error page of the opened address: Edge's application window
// titles it with just the host, so exactly `openedIP`, nothing before or after it (never when
// nothing was opened yet). The watch probes and reloads only such a window.
bool isErrorPageTitle(std::string_view utf8Title, std::string_view openedIP);

// True when the overlay belongs over a foreground window of this title: the waiter title as above,
// or, while the register does not answer, the browser's error page, which Edge's application
// window titles with just the host: exactly `openedIP` (never when nothing was opened yet).
bool overlayShowsFor(std::string_view utf8Title, std::string_view openedIP);
