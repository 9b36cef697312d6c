// Path cleaning and joining: lexical rules shared by both platforms, with the Windows volume forms
// (C:, \\server\share, \\.\ and \\?\ device paths) recognised only in the Windows style.
#include "os/files.h"

#include <algorithm>
#include <cctype>

namespace {

bool isSeparator(char c, PathStyle style) { return c == '/' || (style.Windows && c == '\\'); }

// True when path starts with prefix, where a '\' in prefix matches either slash and letters match
// without regard to case, and the prefix ends at a separator or at the end of path.
bool hasDevicePrefix(std::string_view path, std::string_view prefix, PathStyle style) {
  if (path.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto a = static_cast<unsigned char>(path[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (b == '\\') {
      if (!isSeparator(path[i], style)) return false;
    } else if (std::toupper(a) != std::toupper(b)) {
      return false;
    }
  }
  return path.size() == prefix.size() || isSeparator(path[prefix.size()], style);
}

// Length of "\\host\share" style prefixes: up to (not including) the second separator after start.
std::size_t shareLength(std::string_view path, std::size_t start, PathStyle style) {
  int count = 0;
  for (std::size_t i = start; i < path.size(); ++i) {
    if (isSeparator(path[i], style) && ++count == 2) return i;
  }
  return path.size();
}

// Length of the volume name at the start of a Windows path ("C:", "\\server\share", "\\.\COM1");
// 0 for a path without one and for every path in the Linux style.
std::size_t volumeLength(std::string_view path, PathStyle style) {
  if (!style.Windows) return 0;
  if (path.size() >= 2 && path[1] == ':') return 2;
  if (path.empty() || !isSeparator(path[0], style)) return 0;
  if (hasDevicePrefix(path, "\\\\.\\UNC", style)) return shareLength(path, 8, style);
  if (hasDevicePrefix(path, "\\\\.", style) || hasDevicePrefix(path, "\\\\?", style) ||
      hasDevicePrefix(path, "\\??", style)) {
    if (path.size() == 3) return 3;
    for (std::size_t i = 4; i < path.size(); ++i) {
      if (isSeparator(path[i], style)) return i;
    }
    return path.size();
  }
  if (path.size() >= 2 && isSeparator(path[1], style)) return shareLength(path, 2, style);
  return 0;
}

std::string withNativeSeparators(std::string text, PathStyle style) {
  if (style.Windows) {
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
  }
  return text;
}

}  // namespace

std::string cleanPath(std::string_view path, PathStyle style) {
  const std::size_t volume = volumeLength(path, style);
  const std::string_view rest = path.substr(volume);
  if (rest.empty()) {
    // A bare UNC share stays as it is; a bare drive means its current folder.
    if (volume > 1 && isSeparator(path[0], style) && isSeparator(path[1], style)) {
      return withNativeSeparators(std::string(path), style);
    }
    return std::string(path) + ".";
  }

  const char sep = style.Separator;
  const bool rooted = isSeparator(rest[0], style);
  std::string out;
  std::size_t floor = 0;  // ".." may not remove what lies before this point
  if (rooted) {
    out.push_back(sep);
    floor = 1;
  }
  const std::size_t n = rest.size();
  std::size_t r = rooted ? 1 : 0;
  while (r < n) {
    if (isSeparator(rest[r], style)) {
      ++r;
    } else if (rest[r] == '.' && (r + 1 == n || isSeparator(rest[r + 1], style))) {
      ++r;
    } else if (rest[r] == '.' && rest[r + 1] == '.' && (r + 2 == n || isSeparator(rest[r + 2], style))) {
      r += 2;
      if (out.size() > floor) {
        out.pop_back();
        while (out.size() > floor && out.back() != sep) out.pop_back();
        if (out.size() > floor && out.back() == sep) out.pop_back();
      } else if (!rooted) {
        if (!out.empty()) out.push_back(sep);
        out += "..";
        floor = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back(sep);
      while (r < n && !isSeparator(rest[r], style)) out.push_back(rest[r++]);
    }
  }
  if (out.empty()) out = ".";

  if (style.Windows && volume == 0 && out != rest.substr(0, out.size())) {
    // Cleaning must not turn a relative path into a drive path ("a\..\c:x" into "c:x") or into a
    // device path ("\a\..\??\c:\x"), so such results keep a harmless prefix.
    std::string prefix;
    if (out.substr(0, out.find(sep)).find(':') != std::string::npos) {
      prefix = {'.', sep};
    } else if (out.size() >= 3 && out[0] == sep && out[1] == '?' && out[2] == '?') {
      prefix = {sep, '.'};
    }
    out = prefix + out;
  }
  return withNativeSeparators(std::string(path.substr(0, volume)) + out, style);
}

std::string cleanPath(std::string_view path) { return cleanPath(path, nativePathStyle()); }

std::string joinPath(std::string_view base, std::string_view name, PathStyle style) {
  if (base.empty() && name.empty()) return {};
  if (base.empty()) return cleanPath(name, style);
  if (name.empty()) return cleanPath(base, style);
  std::string joined(base);
  if (style.Windows && isSeparator(joined.back(), style)) {
    // Leading separators of the name would make "\\" (a share) out of two plain parts.
    while (!name.empty() && isSeparator(name.front(), style)) name.remove_prefix(1);
    if (name.empty()) return cleanPath(base, style);
  } else if (style.Windows && joined.back() == ':') {
    // "C:" + "f" is "C:f", relative to the drive's current folder, as Windows reads it.
  } else {
    joined.push_back(style.Separator);
  }
  joined += name;
  return cleanPath(joined, style);
}

std::string joinPath(std::string_view base, std::string_view name) {
  return joinPath(base, name, nativePathStyle());
}

std::optional<std::chrono::milliseconds> replaceRetryWait(int failedTries, ReplaceFailure failure) {
  using std::chrono::milliseconds;
  constexpr int kTries = 6;  // 25 + 50 + 100 + 200 + 250 ms between them
  if (failure != ReplaceFailure::HeldOrDenied || failedTries < 1 || failedTries >= kTries)
    return std::nullopt;
  return std::min(milliseconds(25 << (failedTries - 1)), milliseconds(250));
}
