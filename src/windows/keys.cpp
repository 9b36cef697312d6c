// SendInput for a short sequence of key strokes.
#include "windows/keys.h"

#include <vector>

bool sendKeys(std::initializer_list<KeyStroke> strokes) {
  std::vector<INPUT> inputs;
  inputs.reserve(strokes.size());
  for (const KeyStroke& stroke : strokes) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = stroke.Key;
    input.ki.dwFlags = stroke.Up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  }
  // SendInput returns how many events it inserted, fewer (zero) when the input was blocked by another
  // thread or by UIPI, and inserts them serially, never interspersed with other input (SendInput,
  // Microsoft documentation): unlike keybd_event, a chord either goes in whole or is reported.
  const UINT count = static_cast<UINT>(inputs.size());
  return SendInput(count, inputs.data(), sizeof(INPUT)) == count;
}
