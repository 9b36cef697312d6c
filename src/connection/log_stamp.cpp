// The log lines' time stamp, in a fixed buffer.
#include "connection/log_stamp.h"

#include <cstdint>

// Writes the date and time fields in order into a fixed buffer.
LogStamp logStamp(const std::tm& localTime) {
  LogStamp stamp;
  // tm_year counts from 1900, so 124 gives 2024.
  stamp.appendDecimal(static_cast<std::uint64_t>(localTime.tm_year + 1900), 4);
  stamp.append("-");
  // tm_mon starts at 0: March is 2, written 03.
  stamp.appendDecimal(static_cast<std::uint64_t>(localTime.tm_mon + 1), 2);
  stamp.append("-");
  stamp.appendDecimal(static_cast<std::uint64_t>(localTime.tm_mday), 2);
  stamp.append(" ");
  stamp.appendDecimal(static_cast<std::uint64_t>(localTime.tm_hour), 2);
  stamp.append(":");
  stamp.appendDecimal(static_cast<std::uint64_t>(localTime.tm_min), 2);
  stamp.append(":");
  stamp.appendDecimal(static_cast<std::uint64_t>(localTime.tm_sec), 2);
  // This space is the 20th character and fills LogStamp exactly.
  stamp.append(" ");
  return stamp;
}
