// The connection log: English event lines with a local time stamp, appended to baglanti.log, with
// its rotation, the back-off after a failed rotation and the hard cap.
#include "connection/connection_log.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "connection/data_folder.h"
#include "connection/log_stamp.h"
#include "os/files.h"
#include "os/socket.h"

std::string formatLogLine(const std::tm& localTime, std::string_view text) {
  std::string line(logStamp(localTime).view());
  line += text;
  line.push_back('\n');
  return line;
}

Millis rotationBackoff(int failures) {
  constexpr Millis kFirst{30'000};
  constexpr Millis kLongest{30 * 60'000};
  Millis wait = kFirst;
  for (int i = 1; i < failures && wait < kLongest; ++i) wait *= 2;
  return std::min(wait, kLongest);
}

bool rotationDue(std::uint64_t size, const LogRotationState& state, Clock::time_point now) {
  return size >= kLogRotationBytes && (state.Failures == 0 || now >= state.RetryAt);
}

void noteRotation(LogRotationState& state, bool rotated, Clock::time_point now) {
  if (rotated) {
    state = {};
    return;
  }
  ++state.Failures;
  state.RetryAt = now + rotationBackoff(state.Failures);
}

bool fitsUnderHardCap(std::uint64_t size, std::size_t lineBytes) {
  return size <= kLogHardCapBytes && lineBytes <= kLogHardCapBytes - size;
}

namespace {

// Keeps only the newest half-limit of a log that could not be moved aside (baglanti.log.1 held open
// by a log viewer, or a folder in its place), cut at a line start, so the log stays bounded instead
// of growing for good. One byte more than kept is read: a newline there means the kept part starts a
// line.
void keepNewestLines(const std::string& log) {
  std::optional<std::string> tail = readFileTail(log, kLogRotationBytes / 2 + 1);
  if (!tail) return;
  const std::size_t newline = tail->find('\n');
  tail->erase(0, newline == std::string::npos ? tail->size() : newline + 1);
  // Never waited for: the log is written on the UI thread, and a failed cut only starts the back-off.
  replaceFileAtomically(log, *tail, HeldTarget::NoWait);
}

// Moves the log aside, or else cuts it; true when it is below the limit afterwards.
bool rotate(const std::string& log) {
  if (!renameReplacing(log, log + ".1")) keepNewestLines(log);
  return fileSize(log).value_or(0) < kLogRotationBytes;
}

// The rotation states of the logs this process writes (one data folder in the program, many in tests).
std::mutex rotationLock;
std::map<std::string, LogRotationState>& rotationStates() {
  static std::map<std::string, LogRotationState> states;
  return states;
}

}  // namespace

void logRefusalReportOnce(const std::string& dataFolder) {
  static std::atomic<bool> logged{false};
  const RefusalReport report = refusalReport();
  if (report == RefusalReport::Unknown || logged.exchange(true)) return;
  appendLog(dataFolder, std::string("Network: ") + refusalReportText(report));
}

void appendLog(const std::string& dataFolder, const std::string& text) {
  appendLogAt(dataFolder, text, Clock::now());
}

void appendLogAt(const std::string& dataFolder, const std::string& text, Clock::time_point now) {
  createDirectories(dataFolder);
  const std::string log = connectionLogPath(dataFolder);
  const std::string line = formatLogLine(localNow(), text);

  const std::lock_guard<std::mutex> hold(rotationLock);
  LogRotationState& state = rotationStates()[log];
  // A PC that runs for years with the register off writes a line every 15 s. At the limit the log
  // becomes baglanti.log.1 (replacing the older one), so about two limits' worth is kept and the
  // newest lines are always in baglanti.log. When the rename fails, the log keeps its newest lines.
  std::uint64_t size = fileSize(log).value_or(0);
  if (rotationDue(size, state, now)) {
    noteRotation(state, rotate(log), now);
    size = fileSize(log).value_or(0);
  }
  // A log that could not be rotated stops at the hard cap instead of filling the disk.
  if (!fitsUnderHardCap(size, line.size())) return;
  // One write of the whole line, so that a line is never split by another writer.
  appendToFile(log, line);
}
