// main / wmain of the test peers, handing peerMain its arguments as UTF-8.
#include "peer_main.h"

// Windows hands over UTF-16 arguments (and -municode picks wmain); Linux ones are UTF-8 already.
#ifdef _WIN32
#include "os/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(toUtf8(argv[i]));
  return peerMain(args);
}
#else
int main(int argc, char** argv) { return peerMain(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
