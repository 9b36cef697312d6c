// Sizes for high-DPI screens: the session's DPI, lengths scaled from 96 DPI, and the scaled font.
#include "windows/dpi_scale.h"

namespace {

constexpr int kBaseDpi = 96;
// DEFAULT_GUI_FONT's height at 96 DPI (8 pt). Whether the stock object is already sized for the
// session's DPI differs between systems (Wine scales it, Windows keeps 96-DPI metrics), so the
// scaled font starts from this height, not from the stock object's.
constexpr LONG kGuiFontHeightAt96 = -11;

int readScreenDpi() {
  const HDC screen = GetDC(nullptr);
  if (screen == nullptr) return kBaseDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

HFONT makeScaledGuiFont() {
  const auto stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // At 96 DPI the stock font itself, exactly as before scaling existed.
  if (screenDpi() == kBaseDpi || stock == nullptr) return stock;
  LOGFONTW font{};
  if (GetObjectW(stock, sizeof(font), &font) == 0) return stock;
  font.lfHeight = scaled(kGuiFontHeightAt96);
  font.lfWidth = 0;  // the face's own proportions
  const HFONT made = CreateFontIndirectW(&font);
  return made != nullptr ? made : stock;
}

}  // namespace

int screenDpi() {
  static const int dpi = readScreenDpi();
  return dpi;
}

int scaled(int pixelsAt96) { return MulDiv(pixelsAt96, screenDpi(), kBaseDpi); }

HFONT scaledGuiFont() {
  static const HFONT font = makeScaledGuiFont();
  return font;
}
