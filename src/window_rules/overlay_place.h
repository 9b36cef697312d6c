// Where the back-to-desktop button goes: near the top right of the work area of the monitor that
// shows the waiter application, whichever monitor that is and whatever its resolution.
#pragma once

// A rectangle in virtual-screen pixels; a monitor left of the primary one has negative x.
struct ScreenRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

struct ScreenPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// The overlay's top-left corner: `rightGap` pixels left of the work area's right edge, but never
// left of its left edge, and `top` pixels below its top edge.
ScreenPoint overlayPlace(const ScreenRect& workArea, int rightGap, int top);
