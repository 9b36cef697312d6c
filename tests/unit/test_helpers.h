// Small helpers that many unit tests share: elapsed time since a start, address literals and local
// times.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

#include "os/context.h"
#include "os/ip_address.h"

inline Millis since(Clock::time_point start) {
  return std::chrono::duration_cast<Millis>(Clock::now() - start);
}

inline IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { return IpAddress{{a, b, c, d}}; }

// ::ffff:a.b.c.d, the IPv4-mapped form.
inline IpAddress mapped(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return IpAddress{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, a, b, c, d}};
}

inline const IpAddress kLoopback{{127, 0, 0, 1}};

// A local date and time as std::tm holds it (year from 1900, month from 0).
inline std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return parts;
}
