// guidriver maximize / restore / resize CLASS_OR_TITLE [WIDTH HEIGHT]: what the user does with the
// caption buttons and the frame; prints the window's rectangle afterwards.
#include "guidriver.h"

namespace {
enum class Placement { Maximize, Restore, Resize };

int place(const Args& args, Placement placement) {
  const bool resize = placement == Placement::Resize;
  if (args.size() != (resize ? 3u : 1u)) return usage("maximize|restore CLASS_OR_TITLE, resize CLASS_OR_TITLE W H");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) return kNotFound;
  if (resize) {
    DWORD width = 0, height = 0;
    if (!parseMs(args[1], width) || !parseMs(args[2], height)) return usage("bad size");
    SetWindowPos(hwnd, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    ShowWindow(hwnd, placement == Placement::Maximize ? SW_MAXIMIZE : SW_RESTORE);
  }
  printLine(windowJson(hwnd, 1));
  return kOk;
}
}  // namespace

int runMaximize(const Args& args) { return place(args, Placement::Maximize); }
int runRestore(const Args& args) { return place(args, Placement::Restore); }
int runResize(const Args& args) { return place(args, Placement::Resize); }
