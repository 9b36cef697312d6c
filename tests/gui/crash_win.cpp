// Crashes a running program from outside, as a support engineer would try it: a thread of its own
// started at an address where no code is, an access violation that nothing in the program handles.
//   crash.exe WINDOW_CLASS   finds the program by its main window's class
// Prints {"pid":N,"thread":N,"address":N}: the process, the id of the thread made in it (the one the
// program's dump must name) and the start address; exit 1 when there is no such window or no thread.
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

// The first page is never mapped in a Windows process: a call there faults at once.
constexpr std::uintptr_t kInvalidStart = 0x10;

int fail(const char* what) {
  std::fprintf(stderr, "crash: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: crash.exe WINDOW_CLASS\n");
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
  DWORD thread = 0;
  const HANDLE started = CreateRemoteThread(
      process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(kInvalidStart), nullptr, 0, &thread);
  if (started == nullptr) return fail("cannot start a thread in the process");
  CloseHandle(started);
  CloseHandle(process);
  std::printf("{\"pid\":%lu,\"thread\":%lu,\"address\":%llu}\n", pid, thread,
              static_cast<unsigned long long>(kInvalidStart));
  return 0;
}
