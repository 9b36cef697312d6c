// log_writer: appends lines to the connection log through the program's own appendLog, so that a
// scenario can hold the log's files from another process and watch what the writes do.
//   log_writer FOLDER TEXT_BYTES
// Prints "ready", then reads commands from standard input, one a line, "COUNT SECONDS": appends COUNT
// lines, each "line NNNNNNN " padded with dots to TEXT_BYTES bytes of text, as if SECONDS seconds had
// passed since the start (the rotation's back-off is counted on that clock, so a test steps past it
// without waiting), then prints "appended COUNT slowest MS" (the longest single append). Ends at an
// empty line or the end of its input; exit 0, or 2 on bad arguments or a bad command.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "connection/connection_log.h"
#include "peer_main.h"

int peerMain(const std::vector<std::string>& args) {
  char* end = nullptr;
  const unsigned long textBytes = args.size() == 2 ? std::strtoul(args[1].c_str(), &end, 10) : 0;
  if (args.size() != 2 || args[1].empty() || *end != '\0') {
    std::fprintf(stderr, "usage: log_writer FOLDER TEXT_BYTES\n");
    return 2;
  }
  const auto start = Clock::now();
  std::printf("ready\n");
  std::fflush(stdout);
  unsigned long written = 0;
  char command[64];
  // An empty line ends it too: a script's pipe may stay open elsewhere (a Wine server started meanwhile
  // inherits the script's descriptors), so the end of input may never come.
  while (std::fgets(command, sizeof command, stdin) != nullptr && command[0] != '\n' && command[0] != '\r') {
    unsigned long count = 0;
    unsigned long seconds = 0;
    if (std::sscanf(command, "%lu %lu", &count, &seconds) != 2) {
      std::fprintf(stderr, "log_writer: not \"COUNT SECONDS\": %s", command);
      return 2;
    }
    const auto now = start + std::chrono::seconds(seconds);
    Millis slowest{0};
    for (unsigned long i = 0; i < count; ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "line %07lu ", ++written);
      std::string text = number;
      if (text.size() < textBytes) text.append(textBytes - text.size(), '.');
      const auto before = Clock::now();
      appendLogAt(args[0], text, now);
      slowest = std::max(slowest, std::chrono::duration_cast<Millis>(Clock::now() - before));
    }
    std::printf("appended %lu slowest %lld\n", count, static_cast<long long>(slowest.count()));
    std::fflush(stdout);
  }
  return 0;
}
