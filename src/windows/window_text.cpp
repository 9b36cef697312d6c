// Texts into windows and the program's warning box.
#include "windows/window_text.h"

#include "os/wide_text.h"
#include "texts/texts.h"
#include "windows/app_state.h"

// Hands UTF-8 text to the wide window calls; each temporary wide string lives until its call
// returns, so the pointer stays valid.
void setText(HWND window, const std::string& text) { SetWindowTextW(window, toWide(text).c_str()); }

void setStatus(const std::string& title, const std::string& detail) {
  const AppState& app = appState();
  setText(app.StatusLabel, title);
  setText(app.DetailLabel, detail);
}

void winMessage(const std::string& text) {
  // The main window, as owner, stays disabled until the box closes.
  MessageBoxW(appState().MainWnd, toWide(text).c_str(), toWide(kProgramCaption).c_str(),
              MB_ICONWARNING | MB_OK);
}
