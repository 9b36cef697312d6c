// Edge's command line for the waiter application and the places Edge is looked for.
#include "connection/app_launch.h"

#include <cstddef>

#include "discovery/probe.h"

std::string appUrl(const std::string& ip) {
  return "http://" + ip + ":" + std::to_string(kRegisterHttpPort) + std::string(kWaiterPagePath) + "?ek=1";
}

std::vector<std::string> edgeArguments(const std::string& ip, const std::string& dataFolder,
                                       PathStyle style) {
  return {
      "--app=" + appUrl(ip),
      "--start-fullscreen",
      "--no-first-run",
      // A profile of our own keeps the waiter login apart from the user's everyday Edge profile.
      "--user-data-dir=" + joinPath(dataFolder, kWebProfileFolder, style),
  };
}

std::vector<std::string> edgeArguments(const std::string& ip, const std::string& dataFolder) {
  return edgeArguments(ip, dataFolder, nativePathStyle());
}

std::string quoteWindowsArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
    // Backslashes are only special in front of a quote, so a plain argument passes as it is.
    return std::string(argument);
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // 2n backslashes + quote read back as n backslashes and a literal quote needs one more.
    if (c == '"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes sit before our closing quote, so they are doubled too.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::string buildCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = quoteWindowsArgument(program);
  for (const std::string& argument : arguments) {
    line += ' ';
    line += quoteWindowsArgument(argument);
  }
  return line;
}

EdgeRoots edgeRootsFromEnvironment() {
  return {
      environmentVariable("ProgramFiles(x86)").value_or(""),
      environmentVariable("ProgramFiles").value_or(""),
      environmentVariable("LOCALAPPDATA").value_or(""),
  };
}

std::vector<std::string> edgeCandidates(const EdgeRoots& roots, PathStyle style) {
  std::vector<std::string> candidates;
  for (const std::string* root : {&roots.ProgramFilesX86, &roots.ProgramFiles, &roots.LocalAppData}) {
    if (root->empty()) continue;
    std::string path = *root;
    for (const char* component : {"Microsoft", "Edge", "Application", "msedge.exe"}) {
      path = joinPath(path, component, style);
    }
    candidates.push_back(path);
  }
  return candidates;
}

std::vector<std::string> edgeCandidates(const EdgeRoots& roots) {
  return edgeCandidates(roots, nativePathStyle());
}

std::string firstExistingEdge(const std::vector<std::string>& candidates) {
  for (const auto& candidate : candidates) {
    if (fileSize(candidate)) return candidate;
  }
  return {};
}
