// Synthesized key presses: the one sender, which tells whether the system took them.
#pragma once

#include <windows.h>

#include <initializer_list>

struct KeyStroke {
  WORD Key = 0;     // virtual-key code
  bool Up = false;  // the release; a press otherwise
};

// Inserts the strokes into the input stream, in order; true when every one went in.
bool sendKeys(std::initializer_list<KeyStroke> strokes);
