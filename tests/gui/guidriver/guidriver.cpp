// guidriver's entry point and command dispatch, with the argument helpers every command shares.
#include "guidriver.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>

namespace {
struct Command {
  const wchar_t* Name;
  int (*Run)(const Args&);
};

// Names are compared exactly, case included. A new command needs a row here, and its name in the
// list that run prints when called without arguments.
constexpr Command kCommands[] = {
    {L"wait-window", runWaitWindow},
    {L"window", runWindow},
    {L"overlay", runOverlay},
    {L"texts", runTexts},
    {L"type", runType},
    {L"click", runClick},
    {L"wait-text", runWaitText},
    {L"wait-not-text", runWaitNotText},
    {L"message-box", runMessageBox},
    {L"foreground", runForeground},
    {L"minimize", runMinimize},
    {L"close", runClose},
    {L"maximize", runMaximize},
    {L"restore", runRestore},
    {L"resize", runResize},
    {L"click-overlay", runClickOverlay},
    {L"post", runPost},
    {L"mutex", runMutex},
    {L"start-holding-mutex", runStartHoldingMutex},
    {L"focus", runFocus},
    {L"set-title", runSetTitle},
    {L"key", runKey},
    {L"counts", runCounts},
};

int run(const Args& all) {
  if (all.empty())
    return usage("commands: wait-window, window, overlay, texts, type, click, wait-text, "
                 "wait-not-text, message-box, foreground, minimize, close, maximize, restore, resize, "
                 "click-overlay, post, mutex, start-holding-mutex, focus, key, counts, set-title");
  for (const auto& command : kCommands) {
    // The command word is dropped: {type, 106, abc} reaches runType as {106, abc}, so each command
    // counts only its own arguments.
    if (all[0] == command.Name) return command.Run(Args(all.begin() + 1, all.end()));
  }
  return usage("unknown command");
}
}  // namespace

// Goes to stderr so that stdout carries nothing but JSON; returning the code lets a caller report
// and leave in one statement.
int usage(const char* message) {
  std::fprintf(stderr, "guidriver: %s\n", message);
  return kUsage;
}

bool parseMs(const std::wstring& text, DWORD& out) {
  wchar_t* end = nullptr;
  const unsigned long value = std::wcstoul(text.c_str(), &end, 10);
  // The whole text must be consumed: "250" gives 250, while "250ms" stops at the m and fails.
  // Empty text needs its own test, as end then already points at the terminator. On failure out
  // keeps its value.
  if (text.empty() || *end != L'\0') return false;
  out = static_cast<DWORD>(value);
  return true;
}

int wmain(int argc, wchar_t** argv) {
  // Binary mode stops the C runtime from turning each \n into \r\n, so the UTF-8 bytes leave as
  // written.
  _setmode(_fileno(stdout), _O_BINARY);
  return run(Args(argv + 1, argv + argc));
}
