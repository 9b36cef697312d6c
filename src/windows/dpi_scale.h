// Sizes for high-DPI screens: the window's layout is drawn in 96-DPI pixels and scaled once, at
// start, by the session's DPI (the manifest declares the program DPI-aware, so Windows leaves the
// scaling to us and the text stays sharp).
#pragma once

#include <windows.h>

// The session's DPI (96 at 100 %, 120 at 125 %, 144 at 150 %), read once.
int screenDpi();

// A 96-DPI length in this session's pixels, rounded as MulDiv rounds; unchanged at 96 DPI.
int scaled(int pixelsAt96);

// The controls' font: DEFAULT_GUI_FONT at 96 DPI, the same face scaled to the DPI elsewhere.
// Made once and kept for the life of the process.
HFONT scaledGuiFont();
