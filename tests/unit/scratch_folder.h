// Test helpers for code that touches the disk: a fresh folder per test (removed afterwards), byte-exact
// file writing and reading that do not go through the code under test, and environment overrides.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "os/files.h"

// Windows' path rules, for the path functions' tests on either platform.
inline constexpr PathStyle kWindowsPaths{'\\', true};

// std::filesystem takes a plain std::string in the ANSI code page on Windows; going through char8_t
// keeps UTF-8 names such as "Çalışan" intact on both platforms.
inline std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::optional<std::string> readBytes(const std::string& path) {
  std::ifstream in(fsPath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  return text;
}

// A new, empty folder under the system's temporary directory, removed with everything in it at the end.
struct ScratchFolder {
  std::string Path;

  ScratchFolder() {
    std::random_device random;
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    Path = joinPath(temporaryDirectory(), "ek-test-" + std::to_string(random()) + "-" + std::to_string(tick));
    createDirectories(Path);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(fsPath(Path), ignored);
  }

  std::string at(std::string_view name) const { return joinPath(Path, name); }
};

// Sets (or, with nullopt, removes) an environment variable for the lifetime of the object.
struct EnvironmentOverride {
  std::string Name;
  std::optional<std::string> Previous;

  EnvironmentOverride(std::string name, const std::optional<std::string>& value)
      : Name(std::move(name)), Previous(environmentVariable(Name)) {
    setEnvironmentVariable(Name, value);
  }
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
  ~EnvironmentOverride() { setEnvironmentVariable(Name, Previous); }
};
