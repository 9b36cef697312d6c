// A file held open as a log viewer or a virus scan holds it on Windows: without sharing deletion, so
// that it can be neither renamed nor replaced (on Linux open files are replaced anyway: holds nothing).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "scratch_folder.h"

#ifdef _WIN32
#include "os/scoped_handle_win.h"
#endif

class HeldFile {
 public:
  explicit HeldFile(const std::string& path)
#ifdef _WIN32
      : Handle(CreateFileW(fsPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    // A hold that did not take would turn every case that needs it into the unhindered one.
    const DWORD error = GetLastError();
    if (!held()) ADD_FAILURE() << "could not hold " << path << " (error " << error << ")";
  }
#else
  {
    (void)path;
  }
#endif
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() {
    if (Releaser.joinable()) Releaser.join();
  }

  // True where the file is really held (Windows, until it is let go).
  bool held() const {
#ifdef _WIN32
    return Handle.valid();
#else
    return false;
#endif
  }

  // Lets go after `delay`, from a thread of its own, while the caller goes on.
  void releaseAfter(std::chrono::milliseconds delay) {
    Releaser = std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
#ifdef _WIN32
      Handle.close();
#endif
    });
  }

 private:
#ifdef _WIN32
  // Closed at most once, and never when the open failed (ScopedHandle::close checks it).
  ScopedHandle Handle;
#endif
  std::thread Releaser;
};
