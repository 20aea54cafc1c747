#include "platform/curl/curl_transfer.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/failure.h"

namespace mw {

namespace {

// What the worker needs of one fetch, copied when it is asked for.
struct Request {
  std::uint64_t id = 0;
  std::string url;
  std::int32_t accessType = HttpTransfer::kDirect;
  std::string proxy;
  long timeoutMs = 0;
  std::size_t maxBody = 0;
  std::string caFile;
};

struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool tooLarge = false;
  std::string statusLine;  // of the last response, after any redirects
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->body.size() + n > sink->limit) {
    sink->tooLarge = true;
    return 0;  // aborts the transfer
  }
  sink->body.append(data, n);
  return n;
}

std::size_t header(char* data, std::size_t size, std::size_t count, void* user) {
  const std::size_t n = size * count;
  const std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) static_cast<Sink*>(user)->statusLine = line;
  return n;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// "HTTP 503 Service Unavailable" from the status line, or from the code alone
// where the protocol carries no reason phrase.
std::string statusFailure(const std::string& statusLine, long code) {
  const std::size_t space = statusLine.find(' ');
  const std::string rest = space == std::string::npos ? "" : trimmed(statusLine.substr(space + 1));
  return "HTTP " + (rest.empty() ? std::to_string(code) : rest);
}

}  // namespace

struct CurlTransfer::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::optional<Request> next;
  bool stopping = false;
  // The fetch still wanted; the worker drops any other one.
  std::atomic<std::uint64_t> wanted{0};
  CURLM* multi = nullptr;
  CurlTransfer* owner = nullptr;  // null once the component is gone
  std::thread thread;

  void run(const Post& post, const std::weak_ptr<Worker>& self);
  // False when the fetch was dropped before it ended.
  bool perform(const Request& r, FetchResult& result);
  bool dropped(std::uint64_t id) {
    const std::lock_guard<std::mutex> lock(mutex);
    return stopping || wanted.load() != id;
  }
};

void CurlTransfer::Worker::run(const Post& post, const std::weak_ptr<Worker>& self) {
  for (;;) {
    Request r;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [this] { return stopping || next.has_value(); });
      if (stopping) return;
      r = std::move(*next);
      next.reset();
    }
    FetchResult result;
    if (!perform(r, result)) continue;
    post([self, id = r.id, result = std::move(result)]() mutable {
      const std::shared_ptr<Worker> worker = self.lock();
      if (!worker || !worker->owner) return;
      CurlTransfer& transfer = *worker->owner;
      if (transfer.current_ != id) return;  // cancelled or overtaken meanwhile
      transfer.current_ = 0;
      const Completion done = std::move(transfer.done_);
      transfer.done_ = nullptr;
      if (done) done(std::move(result));
    });
  }
}

bool CurlTransfer::Worker::perform(const Request& r, FetchResult& result) {
  CURL* c = curl_easy_init();
  if (!c) {
    result.failure = "The transfer component could not be created";
    return true;
  }
  Sink sink;
  sink.limit = r.maxBody;
  char error[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, r.timeoutMs);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBody));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
  // Direct means direct: an empty proxy text also ignores the environment.
  curl_easy_setopt(c, CURLOPT_PROXY, r.accessType == kNamedProxy ? r.proxy.c_str() : "");
  if (!r.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.caFile.c_str());

  curl_multi_add_handle(multi, c);
  bool finished = false;
  CURLcode rc = CURLE_OK;
  while (!finished) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == c) {
        rc = message->data.result;
        finished = true;
      }
    }
    if (finished) break;
    if (dropped(r.id)) break;
    // Wakes for the socket, the time-out, or a cancellation's wake-up call.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    if (dropped(r.id)) break;
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(multi, c);
  curl_easy_cleanup(c);
  if (!finished) return false;

  if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    result.failure = "The response from " + r.url + " is larger than " +
                     std::to_string(r.maxBody / 1024) + " KiB";
  } else if (rc != CURLE_OK) {
    result.failure = trimmed(error[0] ? error : curl_easy_strerror(rc));
  } else if (status >= 400) {
    result.failure = statusFailure(sink.statusLine, status);
  } else {
    result.ok = true;
    result.body = std::move(sink.body);
  }
  return true;
}

CurlTransfer::CurlTransfer(Post post)
    : post_(std::move(post)), worker_(std::make_shared<Worker>()) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  worker_->multi = curl_multi_init();
  if (!worker_->multi) throw Failure("The transfer component could not be created");
  worker_->owner = this;
  worker_->thread =
      std::thread([worker = worker_.get(), post = post_, self = std::weak_ptr<Worker>(worker_)] {
        worker->run(post, self);
      });
}

CurlTransfer::~CurlTransfer() {
  {
    const std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->stopping = true;
  }
  worker_->wake.notify_one();
  curl_multi_wakeup(worker_->multi);
  worker_->thread.join();
  worker_->owner = nullptr;
  curl_multi_cleanup(worker_->multi);
}

void CurlTransfer::setAccessType(std::int32_t accessType) {
  if (accessType != kDirect && accessType != kNamedProxy) {
    throw Failure("Invalid access type " + std::to_string(accessType));
  }
  accessType_ = accessType;
}

void CurlTransfer::setProxy(const std::string& proxy) { proxy_ = proxy; }

void CurlTransfer::OpenURL(const std::string& url, Completion done) {
  const std::uint64_t id = ++lastId_;
  current_ = id;
  done_ = std::move(done);
  {
    const std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->wanted = id;
    worker_->next = Request{
        id, url, accessType_, proxy_, static_cast<long>(timeout_.count()), maxBody_, caFile_};
  }
  worker_->wake.notify_one();
  // A fetch still running is dropped for this one.
  curl_multi_wakeup(worker_->multi);
}

void CurlTransfer::cancel() noexcept {
  current_ = 0;
  done_ = nullptr;
  {
    const std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->wanted = 0;
    worker_->next.reset();
  }
  curl_multi_wakeup(worker_->multi);
}

}  // namespace mw
