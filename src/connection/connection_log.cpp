// The connection log: English event lines with a local time stamp, appended to baglanti.log.
#include "connection/connection_log.h"

#include <cstdio>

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

void appendLog(const std::string& dataFolder, const std::string& text) {
  createDirectories(dataFolder);
  const std::string log = connectionLogPath(dataFolder);
  // A PC that runs for years with the register off writes a line every 15 s. At the limit the log
  // becomes baglanti.log.1 (replacing the older one), so about two limits' worth is kept and the
  // newest lines are always in baglanti.log. A rename that fails only means the log grows on.
  if (fileSize(log).value_or(0) >= kLogRotationBytes) renameReplacing(log, log + ".1");
  // One write of the whole line, so that a line is never split by another writer.
  appendToFile(log, formatLogLine(localNow(), text));
}
