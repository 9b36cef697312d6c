// Crash dump names and the rule that keeps only the newest few.
#include "crash/crash_dumps.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "os/ascii.h"

// Builds fixed-width names whose fields run from year down to second, and picks the surplus ones
// for deletion. dumpsToPrune passes the names through isDumpName, which admits only the layout
// dumpName writes, so plain text comparison can rank them by time.
DumpName dumpName(const std::tm& localTime) {
  DumpName name;
  name.append(kDumpNamePrefix);
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give "202612".
  name.appendDecimal(static_cast<std::uint64_t>(localTime.tm_year + 1900), 4);
  name.appendDecimal(static_cast<std::uint64_t>(localTime.tm_mon + 1), 2);
  name.appendDecimal(static_cast<std::uint64_t>(localTime.tm_mday), 2);
  name.append("-");
  name.appendDecimal(static_cast<std::uint64_t>(localTime.tm_hour), 2);
  name.appendDecimal(static_cast<std::uint64_t>(localTime.tm_min), 2);
  name.appendDecimal(static_cast<std::uint64_t>(localTime.tm_sec), 2);
  name.append(kDumpNameSuffix);
  return name;
}

bool isDumpName(std::string_view name) {
  if (name.size() != kDumpNameLength || !name.starts_with(kDumpNamePrefix) ||
      !name.ends_with(kDumpNameSuffix)) {
    return false;
  }
  const std::string_view stamp = name.substr(kDumpNamePrefix.size(), 15);
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    // Index 8 is the hyphen between eight date digits and six time digits. Values are not checked:
    // month 99 passes.
    if (i == 8 ? stamp[i] != '-' : !isAsciiDigit(stamp[i])) return false;
  }
  return true;
}

std::vector<std::string> dumpsToPrune(std::vector<std::string> names, std::size_t keep) {
  std::erase_if(names, [](const std::string& name) { return !isDumpName(name); });
  if (names.size() <= keep) return {};
  // The same length and layout: the text order is the time order, newest first here.
  std::sort(names.begin(), names.end(), std::greater<>());
  // Seven names with keep 5 lose the five newest here, leaving the two oldest to return.
  names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(keep));
  return names;
}
