// Computer name and system on Linux: the host name and the kernel, for the developers' own runs.
#include <sys/utsname.h>
#include <unistd.h>

#include "doctor_host.h"

std::string computerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string systemVersion() {
  utsname info{};
  if (uname(&info) != 0) return {};
  return std::string(info.sysname) + " " + info.release;
}
