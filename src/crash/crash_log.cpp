// The crash's log lines, written into fixed buffers.
#include "crash/crash_log.h"

#include "connection/log_stamp.h"

namespace {

// A crash line opens as every log line does.
CrashLogLine stamped(const std::tm& localTime) {
  CrashLogLine line;
  line.append(logStamp(localTime).view());
  return line;
}

}  // namespace

CrashLogLine crashLogLine(const std::tm& localTime, std::uint32_t exceptionCode, std::string_view dumpName,
                          std::uint32_t dumpError) {
  CrashLogLine line = stamped(localTime);
  line.append("Crashed: exception 0x");
  line.appendHex(exceptionCode, 8);
  // An empty name selects the failure form; dumpError is used only there.
  if (dumpName.empty()) {
    line.append(", no dump (error 0x");
    line.appendHex(dumpError, 8);
    line.append(")");
  } else {
    line.append(", dump ");
    line.append(dumpName);
  }
  // With a 31-character dump name the text after the stamp takes 21 + 8 + 7 + 31 + 1 = 68
  // characters, leaving 124 of the line's 192 for the stamp.
  line.append("\n");
  return line;
}

CrashLogLine restartLogLine(const std::tm& localTime, RestartVerdict verdict, std::uint32_t startError) {
  CrashLogLine line = stamped(localTime);
  // A start error outranks the verdict: Restart with error 5 logs the failure, not "Restarting
  // after the crash".
  if (startError != 0) {
    line.append("Restart after the crash failed: error ");
    line.appendDecimal(startError);
  } else {
    line.append(restartVerdictText(verdict));
  }
  line.append("\n");
  return line;
}
