// The portable part of the report's opening lines.
#include "doctor_host.h"

#include <cstdio>

#include "os/files.h"

#ifndef EK_VERSION
#error "EK_VERSION comes from the project's version (tools/CMakeLists.txt)"
#endif

void describeHost(DoctorReport& report) {
  report.Version = EK_VERSION;
  report.ComputerName = computerName();
  report.SystemVersion = systemVersion();
  const std::tm now = localNow();
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  report.StartedAt = text;
}
