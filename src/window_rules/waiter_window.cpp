// Telling the browser's windows from every other program's, and upper-casing a window title just
// far enough to look for the waiter page's marker in it.
#include "window_rules/waiter_window.h"

#include <optional>
#include <string>

#include "discovery/probe.h"
#include "os/ascii.h"
#include "os/utf8.h"

namespace {

// Stands for every character that cannot be part of the marker. Not ASCII, so it matches nothing.
constexpr char kOther = '\x80';

// The marker is plain ASCII (capitals and one space), so the only thing that matters about a
// character is whether its simple uppercase is one of those ASCII characters. In the Unicode data
// that holds for ASCII itself (a-z become A-Z) and for exactly two more: U+0131 dotless i -> I and
// U+017F long s -> S. Every other character's uppercase lies outside ASCII (or it has none and stays
// itself), so a full case table would change nothing here. The Turkish rule is left out on purpose:
// with the neutral mapping i -> I and dotted U+0130 stays U+0130 (never "I" plus a dot), and no
// character grows into two.
char upperForMatch(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c < 0x80) return static_cast<char>(c);
  if (c == 0x0131) return 'I';
  if (c == 0x017F) return 'S';
  return kOther;
}

}  // namespace

bool overlayTitleMatches(std::string_view utf8Title) {
  std::string upper;
  upper.reserve(utf8Title.size());
  for (std::size_t at = 0; at < utf8Title.size();) {
    const std::optional<DecodedChar> decoded = decodeUtf8(utf8Title, at);
    if (!decoded) {
      // A broken byte is skipped on its own, so ASCII right after it is still read.
      upper += kOther;
      ++at;
      continue;
    }
    upper += upperForMatch(decoded->Point);
    at += decoded->Length;
  }
  return upper.find(kWaiterTitleMarker) != std::string::npos;
}

bool isErrorPageTitle(std::string_view utf8Title, std::string_view openedIP) {
  return !openedIP.empty() && utf8Title == openedIP;
}

bool isBrowserWindow(const WindowFacts& window) {
  const std::size_t slash = window.ImagePath.find_last_of("\\/");
  const std::string_view name =
      std::string_view(window.ImagePath).substr(slash == std::string::npos ? 0 : slash + 1);
  return sameIgnoringAsciiCase(name, kBrowserImageName) && window.ClassName == kBrowserWindowClass;
}

AppWindowKind appWindowKind(const WindowFacts& window, std::string_view address) {
  if (!isBrowserWindow(window)) return AppWindowKind::NotOurs;
  if (overlayTitleMatches(window.Title)) return AppWindowKind::WaiterApp;
  if (isErrorPageTitle(window.Title, address)) return AppWindowKind::ErrorPage;
  return AppWindowKind::NotOurs;
}

bool overlayShowsFor(const WindowFacts& window, std::string_view openedIP) {
  return overlayTitleMatches(window.Title) || appWindowKind(window, openedIP) == AppWindowKind::ErrorPage;
}
