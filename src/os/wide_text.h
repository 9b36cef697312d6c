// UTF-8 <-> UTF-16 at the Win32 boundary (Windows builds only). Text is UTF-8 everywhere else.
#pragma once

#include <string>
#include <string_view>

// Invalid sequences become U+FFFD in both directions.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);
