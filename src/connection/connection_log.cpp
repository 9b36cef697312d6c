// The connection log: English event lines with a local time stamp, appended to baglanti.log.
#include "connection/connection_log.h"

#include <cstdio>
#include <optional>

#include "connection/data_folder.h"
#include "os/files.h"

std::string formatLogLine(const std::tm& localTime, std::string_view text) {
  char stamp[64];
  const int length = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ",
                                   localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday,
                                   localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
  std::string line(stamp, length > 0 ? static_cast<std::size_t>(length) : 0);
  line += text;
  line.push_back('\n');
  return line;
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
  replaceFileAtomically(log, *tail);
}

}  // namespace

void appendLog(const std::string& dataFolder, const std::string& text) {
  createDirectories(dataFolder);
  const std::string log = connectionLogPath(dataFolder);
  // A PC that runs for years with the register off writes a line every 15 s. At the limit the log
  // becomes baglanti.log.1 (replacing the older one), so about two limits' worth is kept and the
  // newest lines are always in baglanti.log. When the rename fails, the log keeps its newest lines.
  if (fileSize(log).value_or(0) >= kLogRotationBytes && !renameReplacing(log, log + ".1")) keepNewestLines(log);
  // One write of the whole line, so that a line is never split by another writer.
  appendToFile(log, formatLogLine(localNow(), text));
}
