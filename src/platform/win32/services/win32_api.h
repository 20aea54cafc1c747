#pragma once

// The Win32 API for the Win32 bindings' own sources and headers. Its
// ANSI/Unicode macros would rename the platform interface MessageBox
// wherever both are seen, so that one goes; the W functions are called by
// name.
#include <windows.h>

#undef MessageBox
