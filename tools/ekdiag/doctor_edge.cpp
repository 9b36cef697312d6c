// Same test as the program's launcher (an existing path that is not a folder), through std::filesystem
// so that it also runs in the Linux build, where no candidate exists.
#include "doctor_edge.h"

#include <filesystem>
#include <system_error>

std::string existingEdge(const std::vector<std::string>& candidates) {
  for (const auto& candidate : candidates) {
    const std::u8string utf8(candidate.begin(), candidate.end());
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(utf8), error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) return candidate;
  }
  return {};
}
