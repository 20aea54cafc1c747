#pragma once

// The Win32 API for this folder's sources. Its ANSI/Unicode macros would
// rename the platform interfaces' own GetUserName, ShellExecute and DeleteFile
// wherever both are seen, so they go; the W functions are called by name.
#include <windows.h>
// After windows.h, which they build on.
#include <knownfolders.h>
#include <lmcons.h>
#include <shellapi.h>
#include <shlobj.h>

#undef GetUserName
#undef ShellExecute
#undef DeleteFile
