// guidriver type SELECTOR TEXT: replaces the main window control's text, as a paste would.
#include "guidriver.h"

int runType(const Args& args) {
  if (args.size() != 2) return usage("type SELECTOR TEXT");
  HWND control = mainControl(args[0]);
  if (!control) return kNotFound;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[1].c_str()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
    return kNotFound;
  printLine("{\"text\":" + jsonString(windowText(control)) + "}");
  return kOk;
}
