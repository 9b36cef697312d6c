// hold_file.exe PATH [MS]: keeps one file open with no sharing, as a virus scan or a backup tool may;
// prints "held", lets go after MS ms (else when killed, at most 5 min); exit 1 if it cannot open it.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) return 2;
  DWORD holdMs = 5 * 60 * 1000;
  if (argc == 3) holdMs = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::puts("held");
  std::fflush(stdout);
  Sleep(holdMs);
  CloseHandle(file);
  return 0;
}
