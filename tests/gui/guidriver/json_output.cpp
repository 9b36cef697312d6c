// guidriver's JSON output: strings, rectangles, and the state of a top-level window.
#include <cstdio>

#include "guidriver.h"
#include "os/json_text.h"
#include "os/wide_text.h"

// Callers put no quotes around the result, so it must be a complete JSON string, quotes included.
std::string jsonString(const std::string& text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

std::string jsonString(const std::wstring& text) { return jsonString(toUtf8(text)); }
std::string jsonBool(bool value) { return value ? "true" : "false"; }

// Turns edges into a size: left 10, top 20, right 110, bottom 70 gives x 10, y 20, width 100,
// height 50.
std::string jsonRect(const RECT& r) {
  return "{\"x\":" + std::to_string(r.left) + ",\"y\":" + std::to_string(r.top) +
         ",\"width\":" + std::to_string(r.right - r.left) +
         ",\"height\":" + std::to_string(r.bottom - r.top) + "}";
}

void printLine(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
  // Stdout into a pipe is normally buffered, so without the flush a waiting reader would not see
  // the line until exit.
  std::fflush(stdout);
}

std::string windowJson(HWND hwnd, size_t count) {
  std::string json = "{\"exists\":" + jsonBool(hwnd != nullptr) + ",\"count\":" + std::to_string(count);
  // Without a window only exists and count are written, so a reader must check exists before using
  // the other fields.
  if (!hwnd) return json + "}";
  RECT r{};
  GetWindowRect(hwnd, &r);
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  // The title is fetched by messages to the window's own thread, so a window that does not answer
  // delays this and then shows an empty title.
  json += ",\"class\":" + jsonString(className(hwnd)) + ",\"title\":" + jsonString(windowText(hwnd)) +
          ",\"visible\":" + jsonBool(IsWindowVisible(hwnd)) + ",\"iconic\":" + jsonBool(IsIconic(hwnd)) +
          ",\"zoomed\":" + jsonBool(IsZoomed(hwnd)) +
          ",\"foreground\":" + jsonBool(GetForegroundWindow() == hwnd) +
          ",\"topmost\":" + jsonBool((exStyle & WS_EX_TOPMOST) != 0) + ",\"rect\":" + jsonRect(r);
  return json + "}";
}

std::string foregroundJson() {
  HWND hwnd = GetForegroundWindow();
  // Windows can report no foreground window, for instance while activation is passing from one
  // window to another.
  if (!hwnd) return "{\"exists\":false}";
  return "{\"exists\":true,\"class\":" + jsonString(className(hwnd)) +
         ",\"title\":" + jsonString(windowText(hwnd)) + "}";
}
