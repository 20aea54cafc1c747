// What a dropped fetch leaves behind: the Windows program's transfer binding
// starts a fetch every INTERVAL ms and so drops the one before, while the
// server holds each answer longer than that, as when the user clicks from
// currency to currency on a slow connection. Prints the working set every
// 100 drops, and the growth per drop from the first of those lines to the
// last.
//
//   winhttp-dropped-fetches.exe URL COUNT INTERVAL_MS
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/win32/support/text.h"
#include "platform/winhttp/winhttp_transfer.h"

namespace {

// The tasks the binding hands to "the window's thread": here the main one.
class Queue {
 public:
  void post(std::function<void()> task) {
    const std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  void run() {
    std::deque<std::function<void()>> tasks;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

std::size_t workingSetKb() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize / 1024;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: winhttp-dropped-fetches URL COUNT INTERVAL_MS\n");
    return 2;
  }
  const std::string url = mw::win32::toUtf8(argv[1]);
  const long count = std::wcstol(argv[2], nullptr, 10);
  const DWORD interval = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
  Queue queue;
  long completed = 0;
  {
    mw::WinHttpTransferFactory factory([&queue](std::function<void()> t) { queue.post(t); });
    const auto transfer = factory.createTransfer(mw::HttpTransfer::kFeedTimeout);
    const auto drop = [&](long n) {
      for (long i = 0; i < n; ++i) {
        transfer->OpenURL(url, [&completed](mw::FetchResult) { ++completed; });
        Sleep(interval);
        queue.run();
      }
    };
    // The first fetches load WinHTTP, its TLS and name lookups, and fill the
    // heap's first pages: not what a drop costs.
    drop(50);
    const std::size_t before = workingSetKb();
    for (long done = 0; done < count; done += 100) {
      drop(std::min(100L, count - done));
      std::printf("after %ld: %zu kB\n", std::min(done + 100, count), workingSetKb());
      std::fflush(stdout);
    }
    transfer->cancel();
    // The last drops let go of their requests.
    Sleep(2000);
    queue.run();
    const std::size_t after = workingSetKb();
    std::printf("dropped %ld, completed %ld, working set %zu -> %zu kB, %.0f bytes per drop\n",
                count, completed, before, after,
                (static_cast<double>(after) - static_cast<double>(before)) * 1024.0 /
                    static_cast<double>(count));
  }
  return completed == 0 ? 0 : 1;
}
