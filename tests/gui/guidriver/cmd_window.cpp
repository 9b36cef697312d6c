// guidriver window CLASS_OR_TITLE, and overlay: the window's state now, and how many top-level
// windows share its class.
#include "guidriver.h"

namespace {
int showWindowState(const Args& args, const wchar_t* fixedClass) {
  if (fixedClass ? !args.empty() : args.size() != 1) return usage("window CLASS_OR_TITLE");
  const std::wstring target = fixedClass ? fixedClass : args[0];
  HWND hwnd = findTarget(target);
  const size_t count = topLevelOfClass(hwnd ? className(hwnd) : target).size();
  printLine(windowJson(hwnd, count));
  return hwnd ? kOk : kNotFound;
}
}  // namespace

int runWindow(const Args& args) { return showWindowState(args, nullptr); }
int runOverlay(const Args& args) { return showWindowState(args, overlayClass().c_str()); }
