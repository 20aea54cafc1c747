#pragma once

#include <functional>

namespace mw {

// Runs task on the window's thread, queued behind what waits there, from any
// thread (the transfers' worker posts its completions so). A failure that
// escapes the task ends at the one barrier as a line of the program's log.
void postToWindowThread(std::function<void()> task);

}  // namespace mw
