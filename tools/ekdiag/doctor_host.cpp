// The portable part of the report's opening lines.
#include "doctor_host.h"

#include <string_view>

#include "connection/log_stamp.h"
#include "os/files.h"

#ifndef EK_VERSION
#error "EK_VERSION comes from the project's version (tools/CMakeLists.txt)"
#endif

void describeHost(DoctorReport& report) {
  report.Version = EK_VERSION;
  report.ComputerName = computerName();
  report.SystemVersion = systemVersion();
  // The connection log's own stamp, so that the report's time reads as the log's lines do.
  const LogStamp stamp = logStamp(localNow());
  std::string_view text = stamp.view();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  report.StartedAt = std::string(text);
}
