#pragma once

#include <windows.h>

#include <memory>

// What the floor program does besides its window: nothing (no_job.cpp), or
// the gadget's job (fetching_job.cpp). CMake picks one.
class Job {
 public:
  virtual ~Job() = default;
};

// Posted to the window with the size of each body fetched, in wParam.
constexpr UINT kFetchedMessage = WM_APP + 2;

// Decodes the artwork, then fetches url (up to the first blank) every 3 s
// off the window's thread. Nothing when this build does no job.
std::unique_ptr<Job> startJob(const wchar_t* url, HWND window);
