#pragma once

// The Win32 API for every Windows binding: the one place that includes
// windows.h. Its settings (Unicode, no min/max macros, Windows 10 and later)
// come from the build target mw_windows_api, so that every file sees the
// same API.
//
// The system's ANSI/Unicode macros would rename the platform interfaces'
// MessageBox, GetUserName, ShellExecute and DeleteFile wherever both are
// seen, so they go; the W functions are called by name. System headers that
// define them again (shellapi.h is the one the bindings use) are included
// here, and any other system header goes before this one.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#undef DeleteFile
#undef GetUserName
#undef MessageBox
#undef ShellExecute
