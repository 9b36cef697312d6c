// The entry point every test peer shares: its command-line arguments, without the program's name,
// as UTF-8 on both systems. Each peer defines peerMain; peer_main.cpp holds main / wmain.
#pragma once

#include <string>
#include <vector>

int peerMain(const std::vector<std::string>& args);
