// Files, folders, environment variables, the temporary directory and the local clock: the few OS
// calls the data folder needs. Every path and value is UTF-8; the Windows half converts at the call.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The variable's value, or nullopt when it is not set. A set but empty variable gives "".
std::optional<std::string> environmentVariable(const std::string& name);

// Sets the variable for this process and the programs it starts; nullopt removes it. False on failure.
bool setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

// The system's temporary directory: TMPDIR or /tmp on Linux, GetTempPathW on Windows.
std::string temporaryDirectory();

// How paths are written: '/' on Linux; on Windows '\' (with '/' accepted too), drive letters and
// \\server\share volumes.
struct PathStyle {
  char Separator = '/';
  bool Windows = false;
};

PathStyle nativePathStyle();

// The shortest equivalent path, by lexical rules only: separators unified and not repeated, "."
// elements dropped, "name/.." pairs removed, ".." right below the root dropped, no trailing separator
// except on the root; an empty result is ".". Never touches the disk.
std::string cleanPath(std::string_view path, PathStyle style);
std::string cleanPath(std::string_view path);

// base and name joined with one separator and cleaned; an empty part is left out.
std::string joinPath(std::string_view base, std::string_view name, PathStyle style);
std::string joinPath(std::string_view base, std::string_view name);

// Creates the folder and any missing parents (owner-only 0700 on Linux). True when it exists as a
// folder afterwards.
bool createDirectories(const std::string& path);

// The last maxBytes of a file (all of it when shorter); nullopt when it cannot be opened or read.
std::optional<std::string> readFileTail(const std::string& path, std::uint64_t maxBytes);

// The whole content of a file; nullopt when it cannot be opened or read.
inline std::optional<std::string> readWholeFile(const std::string& path) {
  return readFileTail(path, UINT64_MAX);
}

// What a replace does when another program holds the target for a moment (on Windows: open without
// delete sharing, as an antivirus, an indexer or a backup agent holds a file it reads).
enum class HeldTarget {
  Wait,    // tries again a few times (replaceRetryWait), all waits under a second
  NoWait,  // fails at once: for writers that must never stall, such as the log on the UI thread
};

// Replaces the file's content so that a failure at any step leaves the old file whole: the text goes
// to "<path>.tmp" in the same folder (0600 on Linux, an ordinary file on Windows), is flushed to the
// disk and then renamed over the path. A read-only target or temporary file is cleared first, and a
// held target is waited for as `held` says. On failure the temporary file is removed and false
// returned.
bool replaceFileAtomically(const std::string& path, std::string_view contents, HeldTarget held);

// Why a replace's final rename failed: on Windows another program holding the target without
// delete sharing gives a sharing violation or access denied for as long as it holds it, usually a
// moment.
enum class ReplaceFailure { HeldOrDenied, Other };

// The wait before the next try after `failedTries` failed renames (1 for the first), or nullopt when
// no try is left. Only a held or denied target is tried again: 25 ms, doubling to at most 250 ms, all
// waits together under one second, so that a save on the UI thread never stalls for long.
std::optional<std::chrono::milliseconds> replaceRetryWait(int failedTries, ReplaceFailure failure);

// Appends the text at the end of the file in one write, creating the file (0600) when missing.
bool appendToFile(const std::string& path, std::string_view text);

// The size in bytes of the file at path; nullopt when it does not exist or is no ordinary file.
std::optional<std::uint64_t> fileSize(const std::string& path);

// Renames the file, replacing whatever file already has the new name, also a read-only one (on
// Windows its attributes are cleared first). False on failure, and then both names are left as they
// were.
bool renameReplacing(const std::string& from, const std::string& to);

// The current local date and time.
std::tm localNow();
