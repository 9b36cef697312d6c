// guidriver message-box [TIMEOUT_MS] [--keep]: the program's warning box, its text and buttons; closed
// with OK unless --keep. Exit 1 when no box appeared in time.
#include <cwchar>

#include "guidriver.h"

namespace {
// Carries the match out of the EnumWindows callback through its LPARAM; Found stays null when
// nothing matches.
struct BoxSearch {
  HWND Found = nullptr;
};

// #32770 is the system's class for every standard dialog, so the caption must match too. Returning
// FALSE ends the enumeration at the first match.
BOOL CALLBACK findBox(HWND hwnd, LPARAM param) {
  if (className(hwnd) == L"#32770" && IsWindowVisible(hwnd) && windowText(hwnd) == boxCaption()) {
    reinterpret_cast<BoxSearch*>(param)->Found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND messageBoxWindow() {
  // EnumWindows also returns FALSE when the callback stops it, so success is read from Found
  // instead.
  BoxSearch search;
  EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}
}  // namespace

int runMessageBox(const Args& args) {
  DWORD timeout = 5000;
  bool keep = false;
  for (const auto& arg : args) {
    if (arg == L"--keep") keep = true;
    else if (!parseMs(arg, timeout)) return usage("message-box [TIMEOUT_MS] [--keep]");
  }
  const ULONGLONG deadline = deadlineAfter(timeout);
  HWND box = nullptr;
  // Looks before testing the deadline, so a timeout of 0 still gets one look.
  while (!(box = messageBoxWindow())) {
    if (expired(deadline)) {
      printLine("{\"exists\":false}");
      return kNotFound;
    }
    Sleep(kPollMs);
  }
  std::wstring text;
  std::string buttons;
  HWND ok = nullptr;
  for (HWND child : children(box)) {
    const std::wstring cls = className(child);
    const std::wstring childText = windowText(child);
    // Keeps the first Static that has text; an icon's Static has none and is passed over.
    if (_wcsicmp(cls.c_str(), L"Static") == 0 && !childText.empty() && text.empty()) text = childText;
    if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
      if (!buttons.empty()) buttons += ",";
      buttons += jsonString(childText);
      if (GetDlgCtrlID(child) == IDOK) ok = child;
    }
  }
  HWND owner = GetWindow(box, GW_OWNER);
  // Built while the box still exists, since its handles are no use once it closes.
  std::string json = "{\"exists\":true,\"caption\":" + jsonString(windowText(box)) +
                     ",\"text\":" + jsonString(text) + ",\"buttons\":[" + buttons + "]" +
                     ",\"owner\":" + jsonString(owner ? className(owner) : L"") +
                     ",\"foreground\":" + jsonBool(GetForegroundWindow() == box);
  bool closed = false;
  if (!keep) {
    // The OK button's own click, as the user's press would make it.
    if (ok) PostMessageW(ok, BM_CLICK, 0, 0);
    else PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The posted click returns at once, so the box's disappearance is awaited for up to 3 seconds.
    const ULONGLONG closeDeadline = deadlineAfter(3000);
    while (!(closed = !IsWindow(box)) && !expired(closeDeadline)) Sleep(kPollMs);
  }
  printLine(json + ",\"closed\":" + jsonBool(closed) + "}");
  // With --keep the output says closed false, yet the command succeeds.
  return keep || closed ? kOk : kNotFound;
}
