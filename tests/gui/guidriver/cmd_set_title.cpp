// guidriver set-title: gives another program's window a new title, as Edge does on its error page.
#include "guidriver.h"

// set-title CLASS_OR_TITLE TITLE: gives another program's top-level window a new title, as Edge
// retitles its window when the page changes (the error page carries just the host's address).
int runSetTitle(const Args& args) {
  if (args.size() != 2) return usage("set-title CLASS_OR_TITLE TITLE");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) return kNotFound;
  return SetWindowTextW(hwnd, args[1].c_str()) ? kOk : kNotFound;
}
