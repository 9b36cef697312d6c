// guidriver wait-window CLASS [TIMEOUT_MS] [exists|visible|hidden|absent|foreground]: waits until the
// window is in that state (exists by default, 10 s by default) and prints its state either way.
#include "guidriver.h"

namespace {
// Hidden and Absent differ: a hidden window still has a handle, an absent one has none.
enum class WindowState { Exists, Visible, Hidden, Absent, Foreground };

// A null handle satisfies only Absent. IsWindowVisible reads the shown style, so a minimized or
// fully covered window still counts as Visible.
bool stateHolds(HWND hwnd, WindowState state) {
  switch (state) {
    case WindowState::Exists: return hwnd != nullptr;
    case WindowState::Visible: return hwnd && IsWindowVisible(hwnd);
    case WindowState::Hidden: return hwnd && !IsWindowVisible(hwnd);
    case WindowState::Absent: return hwnd == nullptr;
    case WindowState::Foreground: return hwnd && GetForegroundWindow() == hwnd;
  }
  return false;
}
}  // namespace

int runWaitWindow(const Args& args) {
  if (args.empty() || args.size() > 3) return usage("wait-window CLASS [TIMEOUT_MS] [STATE]");
  DWORD timeout = 10000;
  if (args.size() > 1 && !parseMs(args[1], timeout)) return usage("bad timeout");
  WindowState state = WindowState::Exists;
  if (args.size() > 2) {
    const std::wstring& s = args[2];
    if (s == L"exists") state = WindowState::Exists;
    else if (s == L"visible") state = WindowState::Visible;
    else if (s == L"hidden") state = WindowState::Hidden;
    else if (s == L"absent") state = WindowState::Absent;
    else if (s == L"foreground") state = WindowState::Foreground;
    else return usage("state is one of exists, visible, hidden, absent, foreground");
  }
  const ULONGLONG deadline = deadlineAfter(timeout);
  for (;;) {
    // Looked up afresh on every pass, since the window may be created, destroyed or replaced
    // between polls and an old handle would miss that.
    HWND hwnd = findTarget(args[0]);
    const bool holds = stateHolds(hwnd, state);
    // The state is tested before the deadline counts, so a timeout of 0 still gives one full
    // check, and a state reached on the last pass is a success.
    if (holds || expired(deadline)) {
      // The class is read from the window found, because args[0] may have matched a title.
      printLine(windowJson(hwnd, hwnd ? topLevelOfClass(className(hwnd)).size() : 0));
      return holds ? kOk : kNotFound;
    }
    Sleep(kPollMs);
  }
}
