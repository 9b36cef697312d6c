// The append-only connection log (baglanti.log in the data folder): one line per event, local time first,
// kept bounded by rotation, and by a hard cap while another program keeps the rotation from working.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "os/context.h"

// "YYYY-MM-DD HH:MM:SS " + text + "\n" for the given local time.
std::string formatLogLine(const std::tm& localTime, std::string_view text);

// The size at which baglanti.log is moved to baglanti.log.1 before the next line: 1 MiB.
inline constexpr std::uint64_t kLogRotationBytes = 1 << 20;
// While rotations fail, lines are still appended up to this size, and dropped beyond it.
inline constexpr std::uint64_t kLogHardCapBytes = 2 * kLogRotationBytes;

// After a failed rotation the next attempt waits: a log viewer holding the file is usually closed
// within minutes, and each attempt reads half a megabyte and writes a temporary file.
struct LogRotationState {
  int Failures = 0;             // failed attempts in a row
  Clock::time_point RetryAt{};  // no attempt before this moment
};

// The wait after `failures` failed attempts in a row: 30 s, doubling each time, at most 30 min.
Millis rotationBackoff(int failures);
// True when a log of `size` bytes is to be rotated before the next line now.
bool rotationDue(std::uint64_t size, const LogRotationState& state, Clock::time_point now);
// Records an attempt's outcome: success forgets the failures, a failure sets the next attempt's time.
void noteRotation(LogRotationState& state, bool rotated, Clock::time_point now);
// True when a line of `lineBytes` still fits under kLogHardCapBytes after `size` bytes.
bool fitsUnderHardCap(std::uint64_t size, std::size_t lineBytes);

// Creates the folder (0700) and appends one line stamped with the current local time, in one write.
// A log that has reached kLogRotationBytes is first renamed to baglanti.log.1, replacing an older
// one; when that rename fails (baglanti.log.1 held open by another program) the log is cut to its
// newest lines, about half the limit, and the line appended. When neither works (baglanti.log itself
// held), the next attempt waits (rotationBackoff) and lines beyond kLogHardCapBytes are dropped.
// Neither the move nor the cut waits for a program that holds a file (the log is written on the UI
// thread). Errors are ignored: an unwritable log loses the line.
void appendLog(const std::string& dataFolder, const std::string& text);
// appendLog with the rotation's back-off counted on `now` instead of the clock: a test peer steps
// past the back-off without waiting for it.
void appendLogAt(const std::string& dataFolder, const std::string& text, Clock::time_point now);

// Once per process, as soon as a connect has been made: one line saying whether refused connects are
// reported at once ("Network: SYN retries off: ..."), since on a Windows where they are not, a
// stopped server reads as a silent one. Before the first connect it does nothing.
void logRefusalReportOnce(const std::string& dataFolder);
