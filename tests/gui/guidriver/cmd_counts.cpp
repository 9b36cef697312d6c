// guidriver counts: the handles, GDI and USER objects a process holds, for the soak benchmark.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "guidriver.h"

// The handles the system's handle table lists for a process. GetProcessHandleCount answers 0 under
// Wine 8; the table (NtQuerySystemInformation, SystemHandleInformation) is what Wine does keep.
namespace {
struct SystemHandleEntry {
  ULONG OwnerPid;
  BYTE ObjectType;
  BYTE HandleFlags;
  USHORT HandleValue;
  PVOID ObjectPointer;
  ACCESS_MASK AccessMask;
};
struct SystemHandleTable {
  ULONG Count;
  SystemHandleEntry Handles[1];
};
long handlesOf(DWORD pid) {
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<unsigned char> buffer(1 << 16);
  for (int attempt = 0; attempt < 8; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == kInfoLengthMismatch) {
      buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
      continue;
    }
    if (status != 0) return -1;
    const auto* table = reinterpret_cast<const SystemHandleTable*>(buffer.data());
    long count = 0;
    for (ULONG i = 0; i < table->Count; ++i) count += table->Handles[i].OwnerPid == pid ? 1 : 0;
    return count;
  }
  return -1;
}

}  // namespace

// counts EXE_NAME: the handles the first process of that name holds, and its GDI and USER objects.
int runCounts(const Args& args) {
  if (args.size() != 1) return usage("counts EXE_NAME");
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return kNotFound;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD pid = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && pid == 0; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, args[0].c_str()) == 0) pid = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  HANDLE process = pid ? OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid) : nullptr;
  if (!process) {
    printLine("{\"exists\":false}");
    return kNotFound;
  }
  const long handles = handlesOf(pid);
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  CloseHandle(process);
  printLine("{\"exists\":true,\"handles\":" + (handles >= 0 ? std::to_string(handles) : std::string("null")) +
            ",\"gdi\":" + std::to_string(gdi) + ",\"user\":" + std::to_string(user) + "}");
  return kOk;
}
