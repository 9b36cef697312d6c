// The program's window names for the driver, taken from the tests' oracle like every other scenario's,
// so the driver holds the program to the same bytes and keeps no copy of its own.
#include "guidriver.h"
#include "oracle.h"
#include "os/wide_text.h"

namespace {
const std::wstring& oracleName(const char* key, std::wstring& cache) {
  if (cache.empty()) cache = toWide(oracleText("names", key));
  return cache;
}
}  // namespace

const std::wstring& mainClass() {
  static std::wstring name;
  return oracleName("mainWindowClass", name);
}

const std::wstring& overlayClass() {
  static std::wstring name;
  return oracleName("overlayWindowClass", name);
}

const std::wstring& boxCaption() {
  static std::wstring name;
  return oracleName("programCaption", name);
}

int overlayButtonId() { return static_cast<int>(oracleNumber("controlIds", "overlayButton")); }
