// guidriver: a console tool that drives and inspects EkKullanici.exe's windows for the GUI scenarios.
// What every command shares: exit codes, the program's window classes, window lookups and JSON output.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

using Args = std::vector<std::wstring>;

// Output is one line of UTF-8 JSON; exit status 0 ok, 1 not found or timed out, 2 usage error.
inline constexpr int kOk = 0;
inline constexpr int kNotFound = 1;
inline constexpr int kUsage = 2;

// The program's names as the tests' oracle (tests/oracle.json) holds them (oracle_names.cpp).
const std::wstring& mainClass();
const std::wstring& overlayClass();
const std::wstring& boxCaption();
int overlayButtonId();
// Cross-process WM_GETTEXT waits on the target's UI thread; a hung program must not hang us.
inline constexpr UINT kSendTimeoutMs = 2000;
inline constexpr DWORD kPollMs = 50;

// One command each; args exclude the command word.
int runWaitWindow(const Args& args);
int runWindow(const Args& args);
int runOverlay(const Args& args);
int runTexts(const Args& args);
int runType(const Args& args);
int runClick(const Args& args);
int runWaitText(const Args& args);
int runWaitNotText(const Args& args);
int runMessageBox(const Args& args);
int runForeground(const Args& args);
int runMinimize(const Args& args);
int runClose(const Args& args);
int runMaximize(const Args& args);
int runRestore(const Args& args);
int runResize(const Args& args);
int runClickOverlay(const Args& args);
int runPost(const Args& args);
int runMutex(const Args& args);
int runStartHoldingMutex(const Args& args);
int runFocus(const Args& args);
int runSetTitle(const Args& args);
int runKey(const Args& args);
int runCounts(const Args& args);

// ---- arguments and deadlines (guidriver.cpp) ----
// Writes "guidriver: MESSAGE" on stderr and returns kUsage.
int usage(const char* message);
// A decimal number of milliseconds (or pixels); false when the text is anything else.
bool parseMs(const std::wstring& text, DWORD& out);
inline ULONGLONG deadlineAfter(DWORD ms) { return GetTickCount64() + ms; }
inline bool expired(ULONGLONG deadline) { return GetTickCount64() >= deadline; }

// ---- JSON output (json_output.cpp) ----
std::string jsonString(const std::string& text);
std::string jsonString(const std::wstring& text);
std::string jsonBool(bool value);
std::string jsonRect(const RECT& r);
// Writes the JSON and a newline on stdout, flushed: the scenarios read it line by line.
void printLine(const std::string& json);
// A top-level window's state and how many top-level windows share its class (exists:false when null).
std::string windowJson(HWND hwnd, size_t count);
// Which window is in front: its class and title.
std::string foregroundJson();

// ---- window lookups (window_lookup.cpp) ----
std::wstring className(HWND hwnd);
std::wstring windowText(HWND hwnd);
// Children in z-order, which for controls created one after another is their creation order.
std::vector<HWND> children(HWND parent);
// The child's rectangle in the parent's client coordinates.
RECT clientRectOf(HWND child, HWND parent);
std::vector<HWND> topLevelOfClass(const std::wstring& cls);
// A window named on the command line: by class first, then by exact title.
HWND findTarget(const std::wstring& target);
HWND mainWindow();
// A control of the main window: a number is its control id, "=X,Y" the child placed at X,Y, "@N"
// the N-th child (1-based) in creation order.
HWND findControl(HWND parent, const std::wstring& selector);
// The main window's control named by selector, or nullptr after saying on stderr that it is missing.
HWND mainControl(const std::wstring& selector);
