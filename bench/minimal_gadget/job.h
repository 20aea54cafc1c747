#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// What the floor program does besides its window: nothing (no_job.cpp), or
// the gadget's job on the network with libcurl (fetching_job.cpp) or with Qt
// Network (qt_network_job.cpp). CMake picks one.
class Job {
 public:
  virtual ~Job() = default;
};

// Fetches url every 3 s off the window's thread; `fetched` gets each body's
// size, on that thread. Nothing when the build does no job.
std::unique_ptr<Job> startJob(const char* url, std::function<void(std::size_t)> fetched);
