// Which windows are the browser's and what they are to us; the overlay's title rule: upper-cased
// (neutral simple mapping) title containing "VELMOR RESTORAN"; the error page's title; and the
// overlay's place on a monitor.
#include "window_rules/waiter_window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "window_rules/overlay_place.h"

// Found by argument-dependent lookup, next to ScreenPoint.
void PrintTo(const ScreenPoint& point, std::ostream* out) {
  *out << "(" << point.X << ", " << point.Y << ")";
}

namespace {

TEST(OverlayTitle, MatchesTheMarkerInAnyCaseAnywhereInTheTitle) {
  struct Case {
    std::string Title;
    bool Matches;
  };
  const Case cases[] = {
      {"VELMOR RESTORAN", true},
      {"Velmor Restoran - Garson", true},
      {"velmor restoran", true},
      {"VELMOR RESTORANX", true},
      {"Garson | VeLmOr ReStOrAn | Microsoft Edge", true},
      // Long s upper-cases to S under the simple mapping.
      {"velmor re\u017Ftoran", true},
      // The marker holds no I, so neither Turkish i form can make or break a match...
      {"VELMOR RESTORAN \u0130\u015ELEMLER", true},
      {"\u0131\u0130 velmor restoran i\u0307", true},
      // ...and a dotted capital never stands in for another letter.
      {"VELMOR RESTOR\u0130N", false},
      {"", false},
      {"VELMOR  RESTORAN", false},
      {"VELMOR RESTORA", false},
      {"VELMORRESTORAN", false},
      {"VELMOR\u00A0RESTORAN", false},
      {"VELMOR_RESTORAN", false},
      {"Yeni sekme - Microsoft Edge", false},
      {"VELMOR EK KULLANICI", false},
      {"VELMOR Masa\u00FCst\u00FC", false},
      // Look-alikes outside ASCII stay what they are: fullwidth capitals are not ASCII capitals.
      {"\uFF36\uFF25\uFF2C\uFF2D\uFF2F\uFF32 RESTORAN", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    EXPECT_EQ(overlayTitleMatches(c.Title), c.Matches);
  }
}

TEST(OverlayTitle, BrokenBytesNeverMatchButDoNotHideTheTextAroundThem) {
  EXPECT_FALSE(overlayTitleMatches("VELMOR\xC2 RESTORAN"));
  EXPECT_FALSE(overlayTitleMatches("VELMOR R\xFF\x45STORAN"));  // \x45 is E
  // 0xC1 0x85 is an overlong encoding of 'E': invalid, so not an E.
  EXPECT_FALSE(overlayTitleMatches("VELMOR R\xC1\x85STORAN"));
  // A truncated sequence right before the marker takes only its own bytes.
  EXPECT_TRUE(overlayTitleMatches("\xE2\x82velmor restoran"));
  EXPECT_TRUE(overlayTitleMatches("velmor restoran\xF0\x9F"));
}

constexpr const char* kEdge = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
constexpr const char* kBrowserClass = "Chrome_WidgetWin_1";

WindowFacts edgeWindow(const std::string& title) { return {kEdge, kBrowserClass, title}; }

// Only a top-level window of the browser's process and class is ever ours, whatever its title: a
// File Explorer window of the share \\192.168.1.20 is titled exactly "192.168.1.20".
TEST(WaiterWindow, OnlyTheBrowsersWindowsAreOurs) {
  struct Case {
    const char* Name;
    WindowFacts Window;
    AppWindowKind Kind;
  };
  const std::string address = "192.168.1.20";
  const Case cases[] = {
      {"the waiter application", edgeWindow("VELMOR RESTORAN - Garson"), AppWindowKind::WaiterApp},
      {"its error page", edgeWindow(address), AppWindowKind::ErrorPage},
      {"another address's error page", edgeWindow("192.168.1.21"), AppWindowKind::NotOurs},
      {"another page in the browser", edgeWindow("Yeni sekme - Microsoft Edge"), AppWindowKind::NotOurs},
      {"the image name in capitals",
       {"C:\\EDGE\\MSEDGE.EXE", kBrowserClass, address},
       AppWindowKind::ErrorPage},
      {"a forward-slash path", {"C:/Edge/msedge.exe", kBrowserClass, address}, AppWindowKind::ErrorPage},
      {"the bare image name", {"msedge.exe", kBrowserClass, address}, AppWindowKind::ErrorPage},
      {"File Explorer's share window",
       {"C:\\Windows\\explorer.exe", "CabinetWClass", address},
       AppWindowKind::NotOurs},
      {"Chrome, same class", {"C:\\Chrome\\chrome.exe", kBrowserClass, address}, AppWindowKind::NotOurs},
      {"an image that only ends in the name",
       {"C:\\x\\notmsedge.exe", kBrowserClass, address},
       AppWindowKind::NotOurs},
      {"a folder named like the browser",
       {"C:\\msedge.exe\\other.exe", kBrowserClass, address},
       AppWindowKind::NotOurs},
      {"the browser's other window class", {kEdge, "Chrome_WidgetWin_0", address}, AppWindowKind::NotOurs},
      {"the waiter title in another program",
       {"C:\\notepad.exe", "Notepad", "VELMOR RESTORAN"},
       AppWindowKind::NotOurs},
      {"an unreadable process", {"", kBrowserClass, "VELMOR RESTORAN - Garson"}, AppWindowKind::NotOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(appWindowKind(c.Window, address), c.Kind);
  }
  // Before a first launch no address is asked about, and an empty title is nobody's error page.
  EXPECT_EQ(appWindowKind(edgeWindow(""), ""), AppWindowKind::NotOurs);
}

// Over any window holding the waiter title, and over the browser's error page titled with exactly
// the opened address; no other address, no other program's window, nothing before a first launch.
TEST(OverlayTitle, ShowsOverTheErrorPageOfTheOpenedAddressOnly) {
  struct Case {
    WindowFacts Window;
    std::string Opened;
    bool Shows;
  };
  const WindowFacts explorer{"C:\\Windows\\explorer.exe", "CabinetWClass", "192.168.1.20"};
  const Case cases[] = {
      {edgeWindow("192.168.1.20"), "192.168.1.20", true},
      {edgeWindow("VELMOR RESTORAN - Garson"), "192.168.1.20", true},
      {edgeWindow("VELMOR RESTORAN - Garson"), "", true},
      {{"C:\\Other\\app.exe", "Other", "VELMOR RESTORAN - Garson"}, "192.168.1.20", true},
      {explorer, "192.168.1.20", false},
      {edgeWindow("192.168.1.21"), "192.168.1.20", false},
      {edgeWindow("192.168.1.2"), "192.168.1.20", false},
      {edgeWindow("192.168.1.200"), "192.168.1.20", false},
      {edgeWindow("192.168.1.20 - Microsoft Edge"), "192.168.1.20", false},
      {edgeWindow(" 192.168.1.20"), "192.168.1.20", false},
      {edgeWindow(""), "", false},
      {edgeWindow("Yeni sekme"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Window.ImagePath + " " + c.Window.Title + " / " + c.Opened);
    EXPECT_EQ(overlayShowsFor(c.Window, c.Opened), c.Shows);
  }
}

}  // namespace

// The watch probes and reloads only the error page: a title that is exactly the opened address.
TEST(OverlayTitle, ErrorPageIsExactlyTheOpenedAddress) {
  struct Case {
    std::string Title;
    std::string Opened;
    bool ErrorPage;
  };
  const Case cases[] = {
      {"192.168.1.20", "192.168.1.20", true},
      {"10.0.0.7", "10.0.0.7", true},
      {"VELMOR RESTORAN - Garson", "192.168.1.20", false},
      {"192.168.1.21", "192.168.1.20", false},
      {"192.168.1.2", "192.168.1.20", false},
      {"192.168.1.200", "192.168.1.20", false},
      {"", "192.168.1.20", false},
      {"", "", false},
      {"192.168.1.20", "", false},
      {"192.168.1.20 - Microsoft Edge", "192.168.1.20", false},
      {"http://192.168.1.20:8787/pc?ek=1", "192.168.1.20", false},
      {"192.168.1.20 ", "192.168.1.20", false},
      {"VELMOR EK KULLANICI", "192.168.1.20", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title + " / " + c.Opened);
    EXPECT_EQ(isErrorPageTitle(c.Title, c.Opened), c.ErrorPage);
  }
}

// The button on the waiter application's monitor: its work area's right edge less the gap, never
// left of the monitor; a monitor left of the primary one has negative coordinates.
TEST(OverlayPlace, FollowsTheWorkAreaOfTheApplicationsMonitor) {
  struct Case {
    const char* Name;
    ScreenRect WorkArea;
    ScreenPoint Place;
  };
  const Case cases[] = {
      {"1920 x 1080 primary", {0, 0, 1920, 1080}, {1326, 10}},
      {"the same after a change to 1280 x 1024", {0, 0, 1280, 1024}, {686, 10}},
      {"narrower than the gap", {0, 0, 500, 400}, {0, 10}},
      {"taskbar at the top", {0, 40, 1920, 1080}, {1326, 50}},
      {"taskbar at the right", {0, 0, 1860, 1080}, {1266, 10}},
      {"second monitor right of the primary", {1920, 0, 3840, 1080}, {3246, 10}},
      {"second monitor left of the primary", {-1280, 0, 0, 1024}, {-594, 10}},
      {"narrow monitor left of the primary", {-500, 0, 0, 800}, {-500, 10}},
      {"monitor above the primary", {0, -1080, 1920, 0}, {1326, -1070}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(overlayPlace(c.WorkArea, 594, 10), c.Place);
  }
}
