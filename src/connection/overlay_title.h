// The rule that tells the waiter application's window by its title: the title, upper-cased
// character by character, contains "VELMOR RESTORAN". Portable; windows/overlay reads the title.
#pragma once

#include <string_view>

inline constexpr std::string_view kWaiterTitleMarker = "VELMOR RESTORAN";

// True when the UTF-8 title, upper-cased with the language-neutral simple mapping (no Turkish i
// rule, one character never becomes two), contains kWaiterTitleMarker. Bytes that are not valid
// UTF-8 never take part in a match.
bool overlayTitleMatches(std::string_view utf8Title);
