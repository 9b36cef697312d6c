// guidriver click SELECTOR: presses a button of the main window.
#include "guidriver.h"

// Posted, so a warning box opened by the click does not block the driver.
int runClick(const Args& args) {
  if (args.size() != 1) return usage("click SELECTOR");
  HWND control = mainControl(args[0]);
  if (!control) return kNotFound;
  return PostMessageW(control, BM_CLICK, 0, 0) ? kOk : kNotFound;
}
