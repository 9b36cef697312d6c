// Text built in a buffer of fixed size, for code that must not touch the heap: a crashed process may
// have died holding the heap's lock, so its crash report is put together in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <std::size_t Capacity>
struct FixedText {
  std::array<char, Capacity> Bytes{};
  std::size_t Length = 0;

  std::string_view view() const { return {Bytes.data(), Length}; }

  // Appends as much of the text as fits; the rest is dropped.
  void append(std::string_view text) {
    for (const char c : text) {
      if (Length == Capacity) return;
      Bytes[Length++] = c;
    }
  }

  // The number in decimal, with leading zeros up to width digits.
  void appendDecimal(std::uint64_t value, std::size_t width = 1) { appendDigits(value, 10, width); }

  // The number in upper-case hexadecimal, with leading zeros up to width digits.
  void appendHex(std::uint64_t value, std::size_t width = 1) { appendDigits(value, 16, width); }

 private:
  void appendDigits(std::uint64_t value, unsigned base, std::size_t width) {
    char digits[20];  // 2^64 has 20 decimal digits
    std::size_t count = 0;
    do {
      digits[count++] = "0123456789ABCDEF"[value % base];
      value /= base;
    } while (value != 0);
    for (std::size_t pad = count; pad < width && pad < sizeof digits; ++pad) append("0");
    while (count > 0) append({&digits[--count], 1});
  }
};
