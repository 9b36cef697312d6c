// Small helpers that many unit tests share: elapsed time since a start, and address literals.
#pragma once

#include <chrono>
#include <cstdint>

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
