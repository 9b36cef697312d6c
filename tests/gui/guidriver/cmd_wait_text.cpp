// guidriver wait-text SELECTOR SUBSTRING TIMEOUT_MS: waits until the main window control's text holds
// the substring; wait-not-text, until it is gone.
#include "guidriver.h"

namespace {
int waitForText(const Args& args, bool present) {
  if (args.size() != 3) return usage("wait-text SELECTOR SUBSTRING TIMEOUT_MS");
  DWORD timeout = 0;
  if (!parseMs(args[2], timeout)) return usage("bad timeout");
  const ULONGLONG deadline = deadlineAfter(timeout);
  std::wstring text;
  for (;;) {
    HWND main = mainWindow();
    HWND control = main ? findControl(main, args[0]) : nullptr;
    text = control ? windowText(control) : L"";
    const bool contains = text.find(args[1]) != std::wstring::npos;
    if (control && contains == present) {
      printLine("{\"text\":" + jsonString(text) + "}");
      return kOk;
    }
    if (expired(deadline)) break;
    Sleep(kPollMs);
  }
  printLine("{\"text\":" + jsonString(text) + ",\"timedOut\":true}");
  return kNotFound;
}
}  // namespace

int runWaitText(const Args& args) { return waitForText(args, true); }
int runWaitNotText(const Args& args) { return waitForText(args, false); }
