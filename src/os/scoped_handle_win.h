// The owner of one Win32 HANDLE, for the Windows backends and the Windows shell: closed when it goes
// out of scope, or earlier by close() where the close itself can fail and must be checked.
#pragma once

#include <windows.h>

struct ScopedHandle {
  HANDLE Value = INVALID_HANDLE_VALUE;
  // Some calls fail with NULL, others with INVALID_HANDLE_VALUE; both are held as the latter.
  explicit ScopedHandle(HANDLE value) : Value(value == nullptr ? INVALID_HANDLE_VALUE : value) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { close(); }

  bool valid() const { return Value != INVALID_HANDLE_VALUE; }
  // Closes the handle now; false when CloseHandle fails. Nothing is left to close afterwards.
  bool close() {
    if (!valid()) return true;
    const bool ok = CloseHandle(Value) != 0;
    Value = INVALID_HANDLE_VALUE;
    return ok;
  }
};
