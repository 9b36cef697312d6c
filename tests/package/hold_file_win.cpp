// hold_file.exe PATH: keeps one file open with no sharing at all, as an antivirus scan or a backup
// tool may, for the package scenarios' locked-file cases. Prints "held" once it holds the file and
// lets go when killed or after 5 minutes; exit 1 when the file cannot be opened.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::puts("held");
  std::fflush(stdout);
  Sleep(5 * 60 * 1000);
  CloseHandle(file);
  return 0;
}
