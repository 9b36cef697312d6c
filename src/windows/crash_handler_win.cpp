// The crash handler: minidump, log lines and the bounded restart, done by a thread made for it at
// start-up while the crashed thread waits; for an unhandled exception and for every end the C and
// C++ runtimes take (abort, std::terminate, an invalid parameter).
#include "windows/crash_handler_win.h"

// dbghelp.h after windows.h: it builds on its types.
#include <dbghelp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "connection/connection_log.h"
#include "connection/data_folder.h"
#include "crash/crash_dumps.h"
#include "crash/crash_log.h"
#include "crash/crash_restart.h"
#include "os/files.h"
#include "os/runtime_ends_win.h"
#include "os/wide_text.h"

// Why our own restart rather than RegisterApplicationRestart: Windows Error Reporting restarts only
// a program that ran 60 s, and only after the user agreed in its dialog ("the application is not
// automatically restarted without the user's consent", RegisterApplicationRestart), which nobody
// answers on a waiter PC; it gives the program no say over a crash loop nor a line in our log, and
// Wine has no error reporting at all. Our filter ends the process itself, so WER never sees the crash.
//
// Why in this process: a helper process would have to be started and kept beside every instance (or
// be the same exe with an argument the program otherwise does not take), for dumps that in-process
// writers (desktop programs' usual way) get right with two precautions taken here. MiniDumpWriteDump
// is documented as better called from another process, mostly because a crashed thread may hold the
// loader lock or the heap's: the report runs on a thread of its own, made at start-up with a whole
// stack (a stack overflow leaves the crashed thread almost none), and the crashed thread waits for
// it only up to kReportDeadlineMs, so a report that deadlocks still ends the process. Everything the
// report needs is prepared at start-up (the symbol handler by the reporter thread itself, before it
// waits); the lines and names are built in fixed buffers.

namespace {

// Long enough for a small dump and a process start on a slow PC (one to two seconds measured under
// Wine on a loaded machine).
constexpr DWORD kReportDeadlineMs = 10000;

// Filled by installCrashHandler before the filter is set, read only after a crash.
struct CrashSetup {
  std::wstring DumpPath;  // data folder + "\" + a dump name, whose characters are rewritten in place
  std::size_t DumpNameAt = 0;
  std::wstring LogPath;
  std::wstring ExePath;
  std::wstring CommandLine;  // CreateProcessW may write into it
  std::wstring RestartVariable;
  RestartHistory Restarts;
  Millis Started{};
  DWORD LingerMs = 0;  // see kCrashLingerVariable
  HANDLE CrashSignal = nullptr;
  HANDLE ReportDone = nullptr;
  DWORD ReporterThreadId = 0;
  // The crash, handed from the crashed thread to the reporter (the event orders the two).
  EXCEPTION_POINTERS* Exception = nullptr;
  DWORD CrashedThreadId = 0;
};

CrashSetup crash;
std::atomic<bool> crashClaimed{false};
std::atomic<HANDLE> instanceMutex{nullptr};

Millis tickNow() { return Millis(static_cast<Millis::rep>(GetTickCount64())); }

// GetLocalTime reads the clock without the C runtime's locale and time-zone locks.
std::tm localTimeNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::tm time{};
  time.tm_year = now.wYear - 1900;
  time.tm_mon = now.wMonth - 1;
  time.tm_mday = now.wDay;
  time.tm_hour = now.wHour;
  time.tm_min = now.wMinute;
  time.tm_sec = now.wSecond;
  return time;
}

// Opened for each line and closed at once, not held open from start-up: an open handle would stop
// appendLog from moving a full log aside. No rotation here: the next appendLog rotates if needed.
// FILE_APPEND_DATA without FILE_WRITE_DATA puts each write at the current end of the file, also while
// another instance appends.
void appendCrashLine(std::string_view line) {
  const HANDLE file = CreateFileW(crash.LogPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

// Writes the dump under the name of this local time; returns the error (0 when written).
DWORD writeDump(const DumpName& name) {
  for (std::size_t i = 0; i < name.Length; ++i)
    crash.DumpPath[crash.DumpNameAt + i] = static_cast<wchar_t>(name.Bytes[i]);
  const HANDLE file = CreateFileW(crash.DumpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  // With the exception's thread id and pointers the dump names the crashed thread and holds its
  // context at the fault; ClientPointers FALSE: the pointers are this process's own.
  MINIDUMP_EXCEPTION_INFORMATION exception{crash.CrashedThreadId, crash.Exception, FALSE};
  // MiniDumpNormal: every thread with its stack, the module list and the exception; no heap memory,
  // so the file stays small and holds little of the user's data.
  const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                                         &exception, nullptr, nullptr);
  // MiniDumpWriteDump's last error is an HRESULT.
  const DWORD error = written ? 0 : GetLastError();
  CloseHandle(file);
  if (written) return 0;
  DeleteFileW(crash.DumpPath.c_str());  // a cut-off dump would only mislead
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

// Starts this exe again, with the restart history in its environment; returns the error (0 when
// started).
DWORD startNewInstance(const RestartHistory& history) {
  const RestartHistoryText text = formatRestartHistory(history);
  wchar_t value[sizeof text.Bytes + 1] = {};
  for (std::size_t i = 0; i < text.Length; ++i) value[i] = static_cast<wchar_t>(text.Bytes[i]);
  // The process started with no environment block of its own inherits ours (CreateProcessW).
  if (!SetEnvironmentVariableW(crash.RestartVariable.c_str(), value)) return GetLastError();
  // The mutex object goes when its last handle is closed (CreateMutexW), so the new instance creates
  // it afresh instead of finding this dying instance holding it.
  if (const HANDLE mutex = instanceMutex.exchange(nullptr)) CloseHandle(mutex);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(crash.ExePath.c_str(), crash.CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return GetLastError();
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

void writeReport() {
  const DWORD code = crash.Exception->ExceptionRecord->ExceptionCode;
  const std::tm time = localTimeNow();
  const DumpName name = dumpName(time);
  const DWORD dumpError = writeDump(name);
  appendCrashLine(
      crashLogLine(time, code, dumpError == 0 ? name.view() : std::string_view(), dumpError).view());

  const RestartDecision decision = decideRestart(crash.Restarts, crash.Started, tickNow());
  const DWORD startError = decision.Verdict == RestartVerdict::Restart ? startNewInstance(decision.Next) : 0;
  appendCrashLine(restartLogLine(localTimeNow(), decision.Verdict, startError).view());
}

// A dump needs no symbols. Wine's MiniDumpWriteDump, when the symbol handler has not been started
// for the process, starts it with every module loaded (fInvadeProcess), which reads the debug
// information of every DLL and Linux library: 24 s measured here under load, past the report's
// deadline. Started without modules (a quarter second under Wine), the dump takes about a second.
// Done on the reporter thread before it waits, so a dying process does not pay for it and the start
// does not wait for it. Windows' MiniDumpWriteDump reads no symbols either way. DbgHelp's functions
// are single-threaded (SymInitialize, Microsoft documentation): only the reporter thread calls them.
void startSymbolHandler() {
  SymSetOptions(SymGetOptions() | SYMOPT_DEFERRED_LOADS);
  SymInitializeW(GetCurrentProcess(), nullptr, FALSE);
}

DWORD WINAPI reporterThread(void*) {
  startSymbolHandler();
  // The one wait without a deadline: a crash may come at any time or never, and the process ends
  // either way (at a crash, or by the program's own TerminateProcess).
  if (WaitForSingleObject(crash.CrashSignal, INFINITE) == WAIT_OBJECT_0) writeReport();
  SetEvent(crash.ReportDone);
  return 0;
}

// The top-level filter (SetUnhandledExceptionFilter): runs on the crashed thread, for an exception
// no handler took, unless a debugger is attached. It only hands the crash over and waits.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
  const UINT code = exception->ExceptionRecord->ExceptionCode;
  // The reporter itself failing: nothing is left to report with.
  if (GetCurrentThreadId() == crash.ReporterThreadId) TerminateProcess(GetCurrentProcess(), code);
  // The first crashed thread is reported; a second one at the same moment waits with it.
  if (!crashClaimed.exchange(true)) {
    crash.Exception = exception;
    crash.CrashedThreadId = GetCurrentThreadId();
    SetEvent(crash.CrashSignal);
  }
  WaitForSingleObject(crash.ReportDone, kReportDeadlineMs);
  if (crash.LingerMs != 0) Sleep(crash.LingerMs);
  // Ends here rather than returning EXCEPTION_EXECUTE_HANDLER: no DLL detach or exit callback runs in
  // a process in this state, and the exit code is the exception's, as Windows gives a crashed program.
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The runtime's ends, as exception codes for the log line and the exit status. Windows' C runtime
// reports abort() as STATUS_FATAL_APP_EXIT and an invalid parameter as
// STATUS_INVALID_CRUNTIME_PARAMETER (abort, _invalid_parameter, Microsoft documentation);
// std::terminate ends in abort() unless a handler takes over.
constexpr DWORD kRuntimeAbort = 0x40000015;             // STATUS_FATAL_APP_EXIT
constexpr DWORD kRuntimeInvalidParameter = 0xC0000417;  // STATUS_INVALID_CRUNTIME_PARAMETER

// An end that raises no exception, reported as one: the caller's context, captured here, stands in
// for the fault's, so the dump shows the thread where the runtime gave up.
[[noreturn]] void reportRuntimeEnd(DWORD code) {
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  EXCEPTION_POINTERS pointers{&record, &context};
  onUnhandledException(&pointers);
  TerminateProcess(GetCurrentProcess(), code);  // not reached: the filter ends the process
  for (;;) Sleep(INFINITE);
}

// std::terminate: a noexcept function that threw, a throw while unwinding, a joinable std::thread
// destroyed, a pure virtual call in libstdc++.
[[noreturn]] void onTerminate() { reportRuntimeEnd(kRuntimeAbort); }

// abort(), ours or the runtime's: the C runtime raises SIGABRT before it ends the process, and a
// handler that does not return keeps it from doing anything else (abort, Microsoft documentation).
void onAbortSignal(int) { reportRuntimeEnd(kRuntimeAbort); }

// A C runtime function called with an argument it refuses.
void onInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
  reportRuntimeEnd(kRuntimeInvalidParameter);
}

std::wstring modulePath() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path that filled the buffer may have been cut short (GetModuleFileNameW).
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Deletes all but the newest kKeptDumps - 1 dumps of the folder, leaving room for the next one.
void pruneDumps(const std::string& dataFolder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const std::wstring pattern =
      toWide(joinPath(dataFolder, std::string(kDumpNamePrefix) + "*" + std::string(kDumpNameSuffix)));
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(toUtf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::string& name : dumpsToPrune(names, kKeptDumps - 1)) {
    DeleteFileW(toWide(joinPath(dataFolder, name)).c_str());
  }
}

}  // namespace

void installCrashHandler(const std::string& dataFolder) {
  crash.Started = tickNow();
  const std::optional<std::string> history = environmentVariable(kRestartHistoryVariable);
  crash.Restarts = parseRestartHistory(history.value_or(""));
  if (history) setEnvironmentVariable(kRestartHistoryVariable, std::nullopt);  // not for Edge
  const std::optional<std::string> linger = environmentVariable(kCrashLingerVariable);
  if (linger)
    crash.LingerMs = static_cast<DWORD>(std::min(std::strtoul(linger->c_str(), nullptr, 10), 10000ul));

  createDirectories(dataFolder);
  pruneDumps(dataFolder);
  crash.DumpPath = toWide(joinPath(dataFolder, dumpName(std::tm{}).view()));
  crash.DumpNameAt = crash.DumpPath.size() - kDumpNameLength;
  crash.LogPath = toWide(connectionLogPath(dataFolder));
  crash.ExePath = modulePath();
  crash.CommandLine = L"\"" + crash.ExePath + L"\"";
  crash.RestartVariable = toWide(kRestartHistoryVariable);
  crash.CrashSignal = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  crash.ReportDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (crash.ExePath.empty() || crash.CrashSignal == nullptr || crash.ReportDone == nullptr) return;
  const HANDLE reporter = CreateThread(nullptr, 0, reporterThread, nullptr, 0, &crash.ReporterThreadId);
  if (reporter == nullptr) return;
  CloseHandle(reporter);
  // Replaces the top-level filter of every thread of the process, present and future.
  SetUnhandledExceptionFilter(onUnhandledException);
  // Every runtime end goes through the report, with no box of the runtime's.
  routeRuntimeEnds({onTerminate, onAbortSignal, onInvalidParameter});
}

void closeOnCrash(HANDLE mutex) { instanceMutex.store(mutex); }
