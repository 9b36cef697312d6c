// What a top-level window is to this program, from three facts the window layer reads: the image of
// the process that owns it, its window class and its title. Only the browser's own windows are ever
// ours; among them the waiter application (its page's title) and the error page of an address.
// Portable; windows/ reads the facts and acts on the verdict.
#pragma once

#include <string>
#include <string_view>

// The three facts of one window, as UTF-8. ImagePath is the owning process's full image path
// (empty when it could not be read: such a window is never ours).
struct WindowFacts {
  std::string ImagePath;
  std::string ClassName;
  std::string Title;
};

// The browser the waiter application runs in, and the class of its top-level windows.
inline constexpr std::string_view kBrowserImageName = "msedge.exe";
inline constexpr std::string_view kBrowserWindowClass = "Chrome_WidgetWin_1";

// True when the window belongs to the browser: the image's file name (after the last \ or /) is
// kBrowserImageName in any ASCII case, and the class is exactly kBrowserWindowClass. A title alone
// proves nothing: File Explorer titles a share window with the bare address.
bool isBrowserWindow(const WindowFacts& window);

enum class AppWindowKind {
  NotOurs,    // another program's window, or a browser window of something else
  WaiterApp,  // the browser showing the waiter page (overlayTitleMatches)
  ErrorPage,  // the browser's error page of the address asked about
};

// What the window is for the waiter application at `address`. A browser window titled as the waiter
// page is WaiterApp whatever the address (its title does not say which register it shows); one
// titled exactly `address` is that address's ErrorPage; every other window is NotOurs.
AppWindowKind appWindowKind(const WindowFacts& window, std::string_view address);

// True when the UTF-8 title, upper-cased with the language-neutral simple mapping (no Turkish i
// rule, one character never becomes two), contains kWaiterTitleMarker. Bytes that are not valid
// UTF-8 never take part in a match.
bool overlayTitleMatches(std::string_view utf8Title);

// True when the title is the browser's error page of the opened address: Edge's application window
// titles it with just the host, so exactly `openedIP`, nothing before or after it (never when
// nothing was opened yet). Only a browser window's title counts (appWindowKind).
bool isErrorPageTitle(std::string_view utf8Title, std::string_view openedIP);

// True when the overlay belongs over this foreground window: any window whose title holds the
// waiter marker, or the browser's error page of `openedIP` (never when nothing was opened yet).
bool overlayShowsFor(const WindowFacts& window, std::string_view openedIP);
