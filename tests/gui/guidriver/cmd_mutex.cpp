// guidriver mutex NAME: whether a named mutex exists in this session.
#include "guidriver.h"

int runMutex(const Args& args) {
  if (args.size() != 1) return usage("mutex NAME");
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, args[0].c_str());
  printLine("{\"exists\":" + jsonBool(mutex != nullptr) + "}");
  if (mutex) CloseHandle(mutex);
  return mutex ? kOk : kNotFound;
}
