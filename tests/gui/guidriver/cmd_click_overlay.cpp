// guidriver click-overlay [TIMEOUT_MS]: presses the overlay's button and reports the key events that
// follow (up to the Windows key's release), seen through a low-level keyboard hook.
#include <cstdio>

#include "guidriver.h"

namespace {
// Key events seen by the hook while the command waits; the overlay's visibility is sampled inside
// the hook, i.e. at the moment the program injects each key.
struct KeyEvent {
  DWORD Vk;
  bool Up;
  bool Injected;
  bool OverlayVisible;
};
std::vector<KeyEvent> gKeys;
HWND gOverlay = nullptr;

LRESULT CALLBACK keyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool up = wParam == WM_KEYUP || wParam == WM_SYSKEYUP;
    gKeys.push_back({info->vkCode, up, (info->flags & LLKHF_INJECTED) != 0,
                     gOverlay && IsWindowVisible(gOverlay) != FALSE});
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool winKeyReleased() {
  for (const auto& key : gKeys)
    if (key.Up && (key.Vk == VK_LWIN || key.Vk == VK_RWIN)) return true;
  return false;
}
}  // namespace

int runClickOverlay(const Args& args) {
  DWORD timeout = 5000;
  if (args.size() > 1 || (args.size() == 1 && !parseMs(args[0], timeout)))
    return usage("click-overlay [TIMEOUT_MS]");
  gOverlay = FindWindowW(overlayClass().c_str(), nullptr);
  HWND button = gOverlay ? GetDlgItem(gOverlay, overlayButtonId()) : nullptr;
  if (!button) {
    printLine("{\"exists\":false}");
    return kNotFound;
  }
  const bool visibleBefore = IsWindowVisible(gOverlay) != FALSE;
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHook, GetModuleHandleW(nullptr), 0);
  if (!hook) {
    std::fprintf(stderr, "guidriver: low-level keyboard hook refused (%lu)\n", GetLastError());
    return kNotFound;
  }
  PostMessageW(button, BM_CLICK, 0, 0);
  const ULONGLONG deadline = deadlineAfter(timeout);
  // The hook runs only while this thread pumps messages.
  while (!winKeyReleased() && !expired(deadline)) {
    const ULONGLONG now = GetTickCount64();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  UnhookWindowsHookEx(hook);
  std::string keys;
  for (const auto& key : gKeys) {
    if (!keys.empty()) keys += ",";
    keys += "{\"vk\":" + std::to_string(key.Vk) + ",\"up\":" + jsonBool(key.Up) +
            ",\"injected\":" + jsonBool(key.Injected) +
            ",\"overlayVisible\":" + jsonBool(key.OverlayVisible) + "}";
  }
  printLine("{\"exists\":true,\"visibleBefore\":" + jsonBool(visibleBefore) +
            ",\"visibleAfter\":" + jsonBool(IsWindowVisible(gOverlay) != FALSE) + ",\"keys\":[" +
            keys + "]}");
  return winKeyReleased() ? kOk : kNotFound;
}
