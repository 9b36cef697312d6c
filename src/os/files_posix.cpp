// Files, folders, environment and clock on Linux: plain POSIX calls, owner-only permissions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "os/files.h"

namespace {

// Closes the descriptor when it goes out of scope.
struct FileDescriptor {
  int Value = -1;
  explicit FileDescriptor(int value) : Value(value) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { release(); }
  bool release() {
    if (Value < 0) return true;
    const bool ok = ::close(Value) == 0;
    Value = -1;
    return ok;
  }
};

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value) return ::setenv(name.c_str(), value->c_str(), 1) == 0;
  return ::unsetenv(name.c_str()) == 0;
}

std::string temporaryDirectory() {
  auto value = environmentVariable("TMPDIR");
  if (value && !value->empty()) return *value;
  return "/tmp";
}

PathStyle nativePathStyle() { return PathStyle{'/', false}; }

bool createDirectories(const std::string& path) {
  if (path.empty()) return false;
  // Each missing level is made with 0700, parents first; levels that already exist are left alone.
  // A failure on a parent is not final (it may exist yet be unreadable, like "/home" for a guest):
  // only whether the whole path ends up a folder counts.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    ::mkdir(path.substr(0, end).c_str(), 0700);
    if (end == std::string::npos) break;
  }
  return isDirectory(path);
}

std::optional<std::string> readFileTail(const std::string& path, std::uint64_t maxBytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Value < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.Value, &info) != 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes && ::lseek(fd.Value, static_cast<off_t>(size - maxBytes), SEEK_SET) < 0) return std::nullopt;
  std::string contents;
  char buffer[16384];
  while (contents.size() < maxBytes) {
    const std::size_t wanted = std::min<std::uint64_t>(sizeof buffer, maxBytes - contents.size());
    const ssize_t got = ::read(fd.Value, buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

// Linux replaces an open file as readily as a closed one: nobody holds a target, so `held` changes nothing.
bool replaceFileAtomically(const std::string& path, std::string_view contents, HeldTarget) {
  const std::string temporary = path + ".tmp";
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.Value < 0) return false;
  // A leftover temporary file from an interrupted run keeps its old mode unless we set it.
  const bool written =
      ::fchmod(fd.Value, 0600) == 0 && writeAll(fd.Value, contents) && ::fsync(fd.Value) == 0;
  if (!fd.release() || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable; the new content is already on disk, so this is best effort.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Value >= 0) ::fsync(dir.Value);
  return true;
}

bool appendToFile(const std::string& path, std::string_view text) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (fd.Value < 0) return false;
  const bool written = writeAll(fd.Value, text);
  return fd.release() && written;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool renameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  return parts;
}
