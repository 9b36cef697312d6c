// The waiter application's launch as text: its URL, Edge's arguments, the Windows command line made
// of them and the places Edge may be installed in. Portable; windows/launcher starts the process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/files.h"

inline constexpr const char* kWebProfileFolder = "WebProfile";

// "http://" + ip + ":8787/pc?ek=1", the page Edge opens.
std::string appUrl(const std::string& ip);

// Edge's arguments after its own path, in this order: --app=<appUrl>, --start-fullscreen,
// --no-first-run, --user-data-dir=<dataFolder joined with WebProfile>. The style decides how the
// profile folder is joined (the native style in the program).
std::vector<std::string> edgeArguments(const std::string& ip, const std::string& dataFolder, PathStyle style);
std::vector<std::string> edgeArguments(const std::string& ip, const std::string& dataFolder);

// One argument as CommandLineToArgvW (and the C runtime) will read it back: left alone unless it is
// empty or holds a space, tab or quote; then wrapped in quotes, with every quote escaped by a
// backslash and the backslashes right before a quote (or before the closing quote) doubled.
std::string quoteWindowsArgument(std::string_view argument);

// The program path and the arguments, each quoted as above, joined by single spaces.
std::string buildCommandLine(const std::string& program, const std::vector<std::string>& arguments);

// The environment values Edge's location is looked for under, in the order they are tried.
struct EdgeRoots {
  std::string ProgramFilesX86;  // ProgramFiles(x86)
  std::string ProgramFiles;     // ProgramFiles
  std::string LocalAppData;     // LOCALAPPDATA
};

// The three variables of this process; an unset one reads as empty.
EdgeRoots edgeRootsFromEnvironment();

// <root>\Microsoft\Edge\Application\msedge.exe for each non-empty root, in the order of EdgeRoots.
std::vector<std::string> edgeCandidates(const EdgeRoots& roots, PathStyle style);
std::vector<std::string> edgeCandidates(const EdgeRoots& roots);

// The first candidate that exists as a file (a folder of that name does not count); "" when none
// does. The launcher starts it, and ekdiag's doctor reports it.
std::string firstExistingEdge(const std::vector<std::string>& candidates);
