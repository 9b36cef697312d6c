// What a second start does to the running instance's window: a minimised window comes back, a
// maximised one stays maximised, and what the user has to answer first (an open warning box) comes
// to the front. The four window calls come as a record, so the rule is tested without windows:
// Wine 8's GetLastActivePopup gives the owner even while a box is open, so no run under Wine shows
// which window comes forward.
#pragma once

#include <functional>

template <typename Window>
struct ForwardCalls {
  std::function<bool(Window)> IsMinimised;
  std::function<void(Window)> Restore;
  // The owned pop-up that was active last (an open warning box), or the window itself without one.
  std::function<Window(Window)> LastActivePopup;
  std::function<void(Window)> BringToFront;
};

template <typename Window>
void bringForward(Window running, const ForwardCalls<Window>& calls) {
  if (calls.IsMinimised(running)) calls.Restore(running);
  calls.BringToFront(calls.LastActivePopup(running));
}
