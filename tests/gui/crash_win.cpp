// Crashes a running program from outside, as a support engineer would try it: a thread of its own
// started at an address where no code is, an access violation that nothing in the program handles;
// or started at a function of the program's own image that ends it without an exception (abort,
// std::terminate, as a noexcept function that throws would).
//   crash.exe WINDOW_CLASS          finds the program by its main window's class
//   crash.exe WINDOW_CLASS at RVA   starts the thread at the program's image base + RVA (decimal)
// Prints {"pid":N,"thread":N,"address":N}: the process, the id of the thread made in it (the one the
// program's dump must name) and the start address; exit 1 when there is no such window or no thread.
#include <windows.h>
// psapi.h after windows.h: it builds on its types.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

// The first page is never mapped in a Windows process: a call there faults at once.
constexpr std::uintptr_t kInvalidStart = 0x10;

int fail(const char* what) {
  std::fprintf(stderr, "crash: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool atRva = argc == 4 && std::wcscmp(argv[2], L"at") == 0;
  if (argc != 2 && !atRva) {
    std::fprintf(stderr, "usage: crash.exe WINDOW_CLASS [at RVA]\n");
    return 2;
  }
  const HWND window = FindWindowW(argv[1], nullptr);
  if (window == nullptr) return fail("no window of that class");
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // The rights CreateRemoteThread asks for.
  const HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                         PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ,
                                     FALSE, pid);
  if (process == nullptr) return fail("cannot open the process");
  std::uintptr_t start = kInvalidStart;
  if (atRva) {
    // The first module a process lists is its exe (EnumProcessModules); its handle is its base.
    HMODULE image = nullptr;
    DWORD needed = 0;
    if (!EnumProcessModules(process, &image, sizeof image, &needed) || image == nullptr) {
      return fail("cannot read the program's image base");
    }
    start = reinterpret_cast<std::uintptr_t>(image) + std::wcstoull(argv[3], nullptr, 10);
  }
  DWORD thread = 0;
  const HANDLE started = CreateRemoteThread(
      process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(start), nullptr, 0, &thread);
  if (started == nullptr) return fail("cannot start a thread in the process");
  CloseHandle(started);
  CloseHandle(process);
  std::printf("{\"pid\":%lu,\"thread\":%lu,\"address\":%llu}\n", pid, thread,
              static_cast<unsigned long long>(start));
  return 0;
}
