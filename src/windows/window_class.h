// Registration of this program's window classes: one look for all (arrow cursor, white background).
#pragma once

#include <windows.h>

// RegisterClassExW for a class named name with procedure proc and, when given, icon as both large
// and small icon. False when registration fails; GetLastError then says why.
bool registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HICON icon = nullptr);
