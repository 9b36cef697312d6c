// as_user.exe PROGRAM [ARGS...]: runs a program as a Windows user's ordinary programs run, for the
// package scenarios. Wine starts every program with the full (elevated) half of an administrator's
// split token, as if "Run as administrator" had been chosen; a UAC administrator's Explorer runs with
// the limited half. This starts the program with that limited half, waits for it (up to 5 minutes)
// and ends with its exit code, so the installer can be seen both ways.
#include <windows.h>

#include <string>

namespace {

constexpr DWORD kWaitMs = 5 * 60 * 1000;
constexpr int kLaunchFailed = 100;

// One argument as CommandLineToArgvW reads it back: quoted when it holds a space, tab or quote.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return kLaunchFailed;
  std::wstring commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? L" " : L"") + quoted(argv[i]);

  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return kLaunchFailed;
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size);
  // Without a split token the current one already is the user's ordinary one.
  if (type == TokenElevationTypeFull &&
      !GetTokenInformation(token, TokenLinkedToken, &linked, sizeof(linked), &size))
    return kLaunchFailed;
  CloseHandle(token);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const BOOL started =
      linked.LinkedToken
          ? CreateProcessAsUserW(linked.LinkedToken, nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, nullptr, &startup, &process)
          : CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process);
  if (linked.LinkedToken) CloseHandle(linked.LinkedToken);
  if (!started) return kLaunchFailed;
  CloseHandle(process.hThread);
  DWORD code = kLaunchFailed;
  if (WaitForSingleObject(process.hProcess, kWaitMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
