// A second start and the running instance's window, against a stand-in desktop that answers the four
// window calls as their documentation says: what is restored and what comes to the front.
#include "window_rules/bring_forward.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum class Shown { Normal, Minimised, Maximised };

constexpr int kMainWindow = 1;
constexpr int kWarningBox = 2;  // owned by the main window

TEST(BringForward, RestoresOnlyAMinimisedWindowAndFrontsAnOpenBox) {
  struct Case {
    std::string Name;
    Shown State;
    bool BoxOpen;
    std::vector<std::string> Calls;
  };
  const Case cases[] = {
      {"minimised, no box", Shown::Minimised, false, {"restore 1", "front 1"}},
      {"maximised, no box", Shown::Maximised, false, {"front 1"}},
      {"normal, no box", Shown::Normal, false, {"front 1"}},
      {"normal, a box open", Shown::Normal, true, {"front 2"}},
      {"minimised, a box open", Shown::Minimised, true, {"restore 1", "front 2"}},
      {"maximised, a box open", Shown::Maximised, true, {"front 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> made;
    const ForwardCalls<int> desktop{
        [&](int window) { return window == kMainWindow && c.State == Shown::Minimised; },
        [&](int window) { made.push_back("restore " + std::to_string(window)); },
        // The owned pop-up that was active last, or the window itself when it owns none.
        [&](int window) { return window == kMainWindow && c.BoxOpen ? kWarningBox : window; },
        [&](int window) { made.push_back("front " + std::to_string(window)); },
    };
    bringForward(kMainWindow, desktop);
    EXPECT_EQ(made, c.Calls);
  }
}

}  // namespace
