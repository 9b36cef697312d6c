// UTF-8 <-> UTF-16 conversion through the Win32 code-page functions.
#include "os/wide_text.h"

#include <windows.h>

std::wstring toWide(std::string_view utf8) {
  // The conversion call fails on a length of 0, so empty text returns first.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // With no buffer this call only measures; the explicit byte count leaves out a terminator, so
  // the two bytes of "ş" give 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string toUtf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  // CP_UTF8 requires the last two arguments to be null; the single unit U+20AC measures 3 bytes.
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}
