// guidriver texts [CLASS] [--wait TIMEOUT_MS]: title, rectangles and every child control of the main
// window (or of the window named).
#include "guidriver.h"

// With --wait it first waits for the window to be shown and reads it at once, fast enough to see
// the texts the program starts with (it changes them 300 ms later); a first line {"waiting":true}
// tells the caller when the watch has begun, so the program can be started after it.
int runTexts(const Args& args) {
  std::wstring target = mainClass();
  DWORD wait = 0;
  bool waitGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == L"--wait" && i + 1 < args.size()) {
      if (!parseMs(args[++i], wait)) return usage("bad timeout");
      waitGiven = true;
    } else if (i == 0) {
      target = args[i];
    } else {
      return usage("texts [CLASS] [--wait TIMEOUT_MS]");
    }
  }
  HWND hwnd = findTarget(target);
  if (waitGiven) {
    printLine("{\"waiting\":true}");
    const ULONGLONG deadline = deadlineAfter(wait);
    while (!((hwnd = findTarget(target)) && IsWindowVisible(hwnd)) && !expired(deadline)) Sleep(10);
  }
  if (!hwnd) {
    printLine("{\"exists\":false}");
    return kNotFound;
  }
  // Texts first: they are what may change soon after the window appears.
  std::vector<std::wstring> texts;
  const auto controls = children(hwnd);
  for (HWND child : controls) texts.push_back(windowText(child));
  RECT r{};
  GetWindowRect(hwnd, &r);
  RECT client{};
  GetClientRect(hwnd, &client);
  std::string json = "{\"exists\":true,\"title\":" + jsonString(windowText(hwnd)) +
                     ",\"rect\":" + jsonRect(r) + ",\"client\":" + jsonRect(client) +
                     ",\"enabled\":" + jsonBool(IsWindowEnabled(hwnd)) + ",\"controls\":[";
  for (size_t i = 0; i < controls.size(); ++i) {
    HWND child = controls[i];
    if (i > 0) json += ",";
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    json += "{\"index\":" + std::to_string(i + 1) + ",\"id\":" + std::to_string(GetDlgCtrlID(child)) +
            ",\"class\":" + jsonString(className(child)) + ",\"text\":" + jsonString(texts[i]) +
            ",\"style\":" + std::to_string(style) + ",\"visible\":" + jsonBool(IsWindowVisible(child)) +
            ",\"rect\":" + jsonRect(clientRectOf(child, hwnd)) + "}";
  }
  printLine(json + "]}");
  return kOk;
}
