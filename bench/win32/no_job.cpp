/*
 * startJob ignores both arguments and hands back a null pointer, so callers hold no job.
 */
#include "job.h"

std::unique_ptr<Job> startJob(const wchar_t*, HWND) { return nullptr; }
