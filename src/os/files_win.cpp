// Files, folders, environment and clock on Windows: the wide-character Win32 calls, with UTF-8
// converted at each call so that folder names such as "Çalışan" work whatever the ANSI code page.
#include <windows.h>

#include <algorithm>

#include "os/files.h"
#include "os/scoped_handle_win.h"
#include "os/wide_text.h"

namespace {

bool writeAll(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    const DWORD chunk = text.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

// A read-only or hidden file in the way refuses MOVEFILE_REPLACE_EXISTING with access denied
// (https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-movefileexw), for good, and
// CreateFileW's CREATE_ALWAYS over a read-only, hidden or system file fails with access denied too.
// Once per write is enough: a program that holds the file does not set the attribute again.
void clearAttributesInTheWay(const std::wstring& target) {
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// MoveFileExW over a target, tried again while another program holds it when `held` says Wait: a file
// open without delete sharing cannot be replaced until it is closed
// (https://learn.microsoft.com/windows/win32/fileio/moving-and-replacing-files).
bool moveReplacing(const std::wstring& from, const std::wstring& target, DWORD flags, HeldTarget held) {
  clearAttributesInTheWay(target);
  for (int failed = 1;; ++failed) {
    if (MoveFileExW(from.c_str(), target.c_str(), flags | MOVEFILE_REPLACE_EXISTING)) return true;
    if (held == HeldTarget::NoWait) return false;
    const DWORD error = GetLastError();
    const bool inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
    const auto wait = replaceRetryWait(failed, inUse ? ReplaceFailure::HeldOrDenied : ReplaceFailure::Other);
    if (!wait) return false;
    Sleep(static_cast<DWORD>(wait->count()));
  }
}

bool isDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<std::string> environmentVariable(const std::string& name) {
  const std::wstring wideName = toWide(name);
  std::wstring buffer(256, L'\0');
  for (;;) {
    // An empty value also returns 0, so only the error code tells "unset" apart.
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (length < buffer.size()) return toUtf8(std::wstring_view(buffer.data(), length));
    buffer.resize(length);  // too small: length is the size needed, terminator included
  }
}

bool setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  if (!value) return SetEnvironmentVariableW(toWide(name).c_str(), nullptr) != 0;
  return SetEnvironmentVariableW(toWide(name).c_str(), toWide(*value).c_str()) != 0;
}

std::string temporaryDirectory() {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return "C:\\Windows\\Temp";
  // GetTempPathW ends with a backslash; keep it only on a drive root ("C:\").
  if (length > 3 && buffer[length - 1] == L'\\' && buffer[length - 2] != L':') --length;
  return toUtf8(std::wstring_view(buffer, length));
}

PathStyle nativePathStyle() { return PathStyle{'\\', true}; }

bool createDirectories(const std::string& path) {
  if (path.empty()) return false;
  const std::wstring wide = toWide(path);
  // Each level in turn, parents first. Levels that exist, and prefixes that are no folder at all
  // ("C:", "\\server"), simply fail; only whether the whole path ends up a folder counts.
  for (std::size_t end = wide.find_first_of(L"\\/", 1);; end = wide.find_first_of(L"\\/", end + 1)) {
    CreateDirectoryW(wide.substr(0, end).c_str(), nullptr);
    if (end == std::wstring::npos) break;
  }
  return isDirectory(wide);
}

std::optional<std::string> readFileTail(const std::string& path, std::uint64_t maxBytes) {
  ScopedHandle file(CreateFileW(toWide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Value, &size)) return std::nullopt;
  const auto total = static_cast<std::uint64_t>(size.QuadPart);
  if (total > maxBytes) {
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(total - maxBytes);
    if (!SetFilePointerEx(file.Value, start, nullptr, FILE_BEGIN)) return std::nullopt;
  }
  std::string contents;
  char buffer[16384];
  while (contents.size() < maxBytes) {
    const auto wanted = static_cast<DWORD>(std::min<std::uint64_t>(sizeof buffer, maxBytes - contents.size()));
    DWORD got = 0;
    if (!ReadFile(file.Value, buffer, wanted, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    contents.append(buffer, got);
  }
  return contents;
}

bool replaceFileAtomically(const std::string& path, std::string_view contents, HeldTarget held) {
  const std::wstring target = toWide(path);
  const std::wstring temporary = toWide(path + ".tmp");
  // A temporary file left read-only or hidden by an interrupted run would refuse CREATE_ALWAYS.
  clearAttributesInTheWay(temporary);
  ScopedHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  const bool written = writeAll(file.Value, contents) && FlushFileBuffers(file.Value) != 0;
  // MOVEFILE_WRITE_THROUGH: return only once the rename is on the disk too.
  if (!file.close() || !written || !moveReplacing(temporary, target, MOVEFILE_WRITE_THROUGH, held)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool appendToFile(const std::string& path, std::string_view text) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the current end of the file.
  ScopedHandle file(CreateFileW(toWide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  const bool written = writeAll(file.Value, text);
  return file.close() && written;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(toWide(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

bool renameReplacing(const std::string& from, const std::string& to) {
  // Attributes cleared, or a read-only baglanti.log.1 would stop the log's rotation for good. No
  // waiting: the rotation has a back-off of its own.
  return moveReplacing(toWide(from), toWide(to), 0, HeldTarget::NoWait);
}

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_s(&parts, &now);
  return parts;
}
