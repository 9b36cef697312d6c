// hold_file.exe [--viewer] PATH [MS|input]: keeps one file open with no sharing, as a virus scan or a
// backup tool may, or with --viewer sharing reading and writing but not deletion, as a log viewer
// that follows a file: either way it can be neither renamed nor replaced. Prints "held", and lets go
// after MS ms, with "input" at the first line or the end of its standard input, else when killed (at
// most 5 min); exit 1 if it cannot open the file, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  int next = 1;
  DWORD sharing = 0;
  if (next < argc && std::wcscmp(argv[next], L"--viewer") == 0) {
    sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    ++next;
  }
  if (argc - next != 1 && argc - next != 2) return 2;
  const wchar_t* path = argv[next];
  const wchar_t* until = argc - next == 2 ? argv[next + 1] : nullptr;
  HANDLE file =
      CreateFileW(path, GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::puts("held");
  std::fflush(stdout);
  if (until == nullptr) {
    Sleep(5 * 60 * 1000);
  } else if (std::wcscmp(until, L"input") == 0) {
    // Blocks until a line comes or the writer closes the input.
    std::fgetc(stdin);
  } else {
    Sleep(static_cast<DWORD>(std::wcstoul(until, nullptr, 10)));
  }
  CloseHandle(file);
  return 0;
}
