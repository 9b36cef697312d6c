// A file held open as a log viewer or a virus scan holds it on Windows: without sharing deletion, so
// that it can be neither renamed nor replaced (on Linux open files are replaced anyway: holds nothing).
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "scratch_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

class HeldFile {
 public:
  explicit HeldFile(const std::string& path) {
#ifdef _WIN32
    Handle = CreateFileW(fsPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    (void)path;
#endif
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() {
    if (Releaser.joinable()) Releaser.join();
    release();
  }

  // True where the file is really held (Windows, and the file could be opened).
  bool held() const {
#ifdef _WIN32
    return Handle != INVALID_HANDLE_VALUE;
#else
    return false;
#endif
  }

  // Lets go after `delay`, from a thread of its own, while the caller goes on.
  void releaseAfter(std::chrono::milliseconds delay) {
    Releaser = std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      release();
    });
  }

 private:
  void release() {
#ifdef _WIN32
    if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
    Handle = INVALID_HANDLE_VALUE;
#endif
  }

#ifdef _WIN32
  HANDLE Handle = INVALID_HANDLE_VALUE;
#endif
  std::thread Releaser;
};
