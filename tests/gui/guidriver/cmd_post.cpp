// guidriver post CLASS_OR_TITLE MESSAGE WPARAM: posts a message (numbers in decimal or 0x hex), lParam 0.
#include <cwchar>

#include "guidriver.h"

int runPost(const Args& args) {
  if (args.size() != 3) return usage("post CLASS_OR_TITLE MESSAGE WPARAM");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) return kNotFound;
  const auto message = static_cast<UINT>(std::wcstoul(args[1].c_str(), nullptr, 0));
  const auto wParam = static_cast<WPARAM>(std::wcstoul(args[2].c_str(), nullptr, 0));
  return PostMessageW(hwnd, message, wParam, 0) ? kOk : kNotFound;
}
