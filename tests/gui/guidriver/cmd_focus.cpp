// guidriver focus: which control of the main window has the keyboard focus.
#include <string>

#include "guidriver.h"

// focus: the control of the main window that has the keyboard focus (read through its UI thread's
// state, since GetFocus only knows this process's own).
int runFocus(const Args& args) {
  if (!args.empty()) return usage("focus");
  HWND main = mainWindow();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!main || !GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) || !info.hwndFocus) {
    printLine("{\"focus\":null}");
    return kNotFound;
  }
  printLine("{\"id\":" + std::to_string(GetDlgCtrlID(info.hwndFocus)) + ",\"class\":" +
            jsonString(className(info.hwndFocus)) + ",\"child\":" + jsonBool(IsChild(main, info.hwndFocus) != FALSE) +
            "}");
  return kOk;
}
