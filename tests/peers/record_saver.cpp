// record_saver: saves the pairing record over and over with savePair, so that scenario scripts can
// kill it mid-save or hand it a full or read-only data folder and then check what is left on disk.
//   record_saver FOLDER NAME1 IP1 NAME2 IP2 [COUNT]
// Saves (NAME1, IP1), (NAME2, IP2), (NAME1, IP1)... COUNT times (0 or none: until killed). Prints
// "saving" once it is about to start and "saved COUNT" at the end; exit 0, or 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "connection/pairing_record.h"
#include "peer_main.h"

int peerMain(const std::vector<std::string>& args) {
  if (args.size() != 5 && args.size() != 6) {
    std::fprintf(stderr, "usage: record_saver FOLDER NAME1 IP1 NAME2 IP2 [COUNT]\n");
    return 2;
  }
  unsigned long count = 0;
  if (args.size() == 6) {
    char* end = nullptr;
    count = std::strtoul(args[5].c_str(), &end, 10);
    if (args[5].empty() || *end != '\0') {
      std::fprintf(stderr, "record_saver: COUNT is not a number: %s\n", args[5].c_str());
      return 2;
    }
  }
  const Pair pairs[2] = {{args[1], args[2]}, {args[3], args[4]}};
  std::printf("saving\n");
  std::fflush(stdout);
  unsigned long saved = 0;
  for (; count == 0 || saved < count; ++saved) savePair(args[0], pairs[saved % 2]);
  std::printf("saved %lu\n", saved);
  return 0;
}
