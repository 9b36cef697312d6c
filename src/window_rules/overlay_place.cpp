// The overlay's place on a monitor's work area.
#include "window_rules/overlay_place.h"

#include <algorithm>

ScreenPoint overlayPlace(const ScreenRect& workArea, int rightGap, int top) {
  return {std::max(workArea.Left, workArea.Right - rightGap), workArea.Top + top};
}
