// The append-only connection log (baglanti.log in the data folder): one line per event, local time first.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// "YYYY-MM-DD HH:MM:SS " + text + "\n" for the given local time.
std::string formatLogLine(const std::tm& localTime, std::string_view text);

// The size at which baglanti.log is moved to baglanti.log.1 before the next line: 1 MiB.
inline constexpr std::uint64_t kLogRotationBytes = 1 << 20;

// Creates the folder (0700) and appends one line stamped with the current local time, in one write.
// A log that has reached kLogRotationBytes is first renamed to baglanti.log.1, replacing an older
// one; when that rename fails (baglanti.log.1 held open by another program) the log is cut to its
// newest lines, about half the limit, and the line appended. Errors are ignored: an unwritable log
// loses the line.
void appendLog(const std::string& dataFolder, const std::string& text);
