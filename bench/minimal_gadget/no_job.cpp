/*
 * Returns null from startJob whatever the arguments, so nothing is fetched.
 */
#include "job.h"

std::unique_ptr<Job> startJob(const char*, std::function<void(std::size_t)>) { return nullptr; }
