// libcurl every 3 s on a thread of its own, one easy handle for the
// program's life so that its connection is reused, as the gadget's is.
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "job.h"

namespace {

// Counts the body without keeping it; user points at the bytes variable in run(). Returning the
// full chunk size tells libcurl that everything was taken, and any other number makes the transfer
// fail.
std::size_t collect(char*, std::size_t size, std::size_t count, void* user) {
  *static_cast<std::size_t*>(user) += size * count;
  return size * count;
}

class Fetcher final : public Job {
 public:
  Fetcher(std::string url, std::function<void(std::size_t)> fetched)
      : url_(std::move(url)), fetched_(std::move(fetched)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Started in the body, once every member that run() uses is constructed.
    thread_ = std::thread([this] { run(); });
  }
  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;
  ~Fetcher() override {
    {
      // Set under the lock, so the worker cannot miss the wake-up between testing stopping_ and
      // going to sleep.
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    // Waits for a transfer under way, up to its 15 s limit.
    thread_.join();
  }

 private:
  void run() {
    CURL* easy = curl_easy_init();
    for (;;) {
      std::size_t bytes = 0;
      curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 15000L);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
      if (curl_easy_perform(easy) == CURLE_OK) fetched_(bytes);
      std::unique_lock<std::mutex> lock(mutex_);
      // The 3 s count from the end of a fetch, so one that takes 1 s puts the starts 4 s apart. A
      // failed fetch reports nothing and is retried after the same wait.
      if (wake_.wait_for(lock, std::chrono::seconds(3), [this] { return stopping_; })) break;
    }
    curl_easy_cleanup(easy);
  }

  const std::string url_;
  const std::function<void(std::size_t)> fetched_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Job> startJob(const char* url, std::function<void(std::size_t)> fetched) {
  return std::make_unique<Fetcher>(url, std::move(fetched));
}
