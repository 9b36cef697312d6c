// guidriver key: one key press through SendInput, optionally with Shift held.
#include <cwchar>
#include <vector>

#include "guidriver.h"

// key VK [shift]: one press and release of the virtual key (with Shift held when asked) through
// SendInput, as a keyboard would send it to the foreground window.
int runKey(const Args& args) {
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != L"shift")) return usage("key VK [shift]");
  const auto vk = static_cast<WORD>(std::wcstoul(args[0].c_str(), nullptr, 0));
  std::vector<INPUT> inputs;
  const auto add = [&inputs](WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  const bool shift = args.size() == 2;
  if (shift) add(VK_SHIFT, false);
  add(vk, false);
  add(vk, true);
  if (shift) add(VK_SHIFT, true);
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  return sent == inputs.size() ? kOk : kNotFound;
}
