#include "platform/curl/curl_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/fetch_slot.h"
#include "platform/redirects.h"
#include "platform/response_head.h"

namespace mw {

namespace {

// What the worker needs of one fetch, copied when it is asked for.
struct Request {
  std::uint64_t id = 0;
  std::weak_ptr<FetchSlot> slot;
  std::string url;
  std::int32_t accessType = HttpTransfer::kDirect;
  std::string proxy;
  long timeoutMs = 0;
  std::size_t maxBody = 0;
  std::string caFile;
};

struct Sink {
  explicit Sink(const std::string& url) : check(url) {}

  std::string body;
  std::size_t limit = 0;
  bool tooLarge = false;
  // Of the last response.
  std::string statusLine;
  std::size_t headerBytes = 0;
  bool headersTooLarge = false;
  bool headComplete = false;
  std::string contentEncoding;
  std::optional<std::string> location;
  ResponseHeadCheck check;
  // Why the head was refused; the transfer ends with it.
  std::string refused;
  // Set when a callback could not keep what came: the transfer ends with it.
  const char* broken = nullptr;
};

// libcurl's callbacks are C: nothing may unwind through its frames. A
// failure in one ends its transfer, which then fails with the reason.
template <class Body>
std::size_t guarded(Sink& sink, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    sink.broken = "Not enough memory for the response";
  } catch (...) {
    sink.broken = "The response could not be kept";
  }
  return 0;  // aborts the transfer
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  Sink& sink = *static_cast<Sink*>(user);
  return guarded(sink, [&]() -> std::size_t {
    const std::size_t n = size * count;
    if (sink.body.size() + n > sink.limit) {
      sink.tooLarge = true;
      return 0;
    }
    sink.body.append(data, n);
    return n;
  });
}

// The value of a header line of that name (lower case), trimmed; nothing for
// a line of another name.
std::optional<std::string_view> headerValue(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
  }
  std::string_view value = line.substr(name.size() + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                            value.back() == '\t')) {
    value.remove_suffix(1);
  }
  return value;
}

std::size_t header(char* data, std::size_t size, std::size_t count, void* user) {
  Sink& sink = *static_cast<Sink*>(user);
  return guarded(sink, [&]() -> std::size_t {
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    std::string_view bare = line;
    if (bare.ends_with('\n')) bare.remove_suffix(1);
    if (bare.ends_with('\r')) bare.remove_suffix(1);
    sink.refused = sink.check.line(bare);
    if (!sink.refused.empty()) return 0;
    if (line.rfind("HTTP/", 0) == 0) {
      sink.statusLine = line;
      sink.headerBytes = 0;
      sink.headComplete = false;
      sink.contentEncoding.clear();
      sink.location.reset();
    }
    if (bare.empty()) sink.headComplete = true;
    sink.headerBytes += n;
    if (sink.headerBytes > HttpTransfer::kMaxHeaderBytes) {
      sink.headersTooLarge = true;
      return 0;
    }
    // libcurl itself refuses a Content-Length that is no number of bytes.
    if (const auto encoding = headerValue(line, "content-encoding")) {
      sink.contentEncoding = *encoding;
    }
    // As sent: the redirect is resolved and encoded by the shared rules.
    if (const auto location = headerValue(line, "location")) sink.location = *location;
    return n;
  });
}

bool identity(const std::string& encoding) {
  std::string lowered;
  for (const char c : encoding)
    lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered.empty() || lowered == "identity";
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

// One fetch on the worker's thread: its easy handle and what it gathers.
struct Running {
  explicit Running(Request r) : request(std::move(r)), sink(request.url) {}
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() {
    if (easy) curl_easy_cleanup(easy);
  }

  Request request;
  CURL* easy = nullptr;
  Sink sink;
  char error[CURL_ERROR_SIZE] = {};
  // Redirects are followed here, by the rules both bindings share.
  std::string currentUrl;
  int redirects = 0;
  std::chrono::steady_clock::time_point deadline;
};

// The handle set up for the request; false when libcurl cannot make one.
bool prepare(Running& f) {
  const Request& r = f.request;
  CURL* c = f.easy = curl_easy_init();
  if (!c) return false;
  f.sink.limit = r.maxBody;
  f.currentUrl = r.url;
  f.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(r.timeoutMs);
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, f.error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, r.timeoutMs);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBody));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &f.sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &f.sink);
  // Direct means direct: an empty proxy text also ignores the environment.
  curl_easy_setopt(c, CURLOPT_PROXY,
                   r.accessType == HttpTransfer::kNamedProxy ? r.proxy.c_str() : "");
  if (!r.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.caFile.c_str());
  return true;
}

bool requestSent(CURL* easy) {
  long bytes = 0;
  return curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &bytes) == CURLE_OK && bytes > 0;
}

// Where the answer redirects to, when it is a redirect that is followed.
std::optional<RedirectStep> redirectOf(const Running& f, CURLcode rc) {
  long status = 0;
  curl_easy_getinfo(f.easy, CURLINFO_RESPONSE_CODE, &status);
  if (rc != CURLE_OK || f.sink.broken || !f.sink.refused.empty() || !isFollowedRedirect(status) ||
      !f.sink.location) {
    return std::nullopt;
  }
  return nextRedirect(f.currentUrl, *f.sink.location, f.redirects);
}

// The same handle sent on to the redirect's target, with what is left of
// the fetch's time; false when no time is left.
bool restart(Running& f, const std::string& target) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      f.deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  ++f.redirects;
  f.currentUrl = target;
  Sink fresh(f.request.url);
  fresh.limit = f.sink.limit;
  f.sink = std::move(fresh);
  f.error[0] = '\0';
  curl_easy_setopt(f.easy, CURLOPT_URL, f.currentUrl.c_str());
  curl_easy_setopt(f.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  return true;
}

FetchResult resultOf(Running& f, CURLcode rc) {
  const Request& r = f.request;
  long status = 0;
  curl_easy_getinfo(f.easy, CURLINFO_RESPONSE_CODE, &status);
  FetchResult result;
  if (f.sink.broken) {
    result.failure = f.sink.broken;
  } else if (!f.sink.refused.empty()) {
    result.failure = f.sink.refused;
  } else if ((rc == CURLE_WEIRD_SERVER_REPLY || rc == CURLE_UNSUPPORTED_PROTOCOL) &&
             !f.sink.headComplete && requestSent(f.easy)) {
    // libcurl refuses some malformed lines before the header callback sees
    // them; they are described as the shared rules describe them.
    result.failure = ResponseHeadCheck::refused(r.url, f.sink.check.expectsStatusLine());
  } else if (f.sink.headersTooLarge ||
             (rc == CURLE_OUT_OF_MEMORY && !f.sink.headComplete && f.sink.body.empty())) {
    // libcurl gives up on a single header line over 100 KiB as out of memory.
    result.failure = ResponseHeadCheck::headersTooLarge(r.url);
  } else if (f.sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    result.failure = "The response from " + r.url + " is larger than " +
                     std::to_string(r.maxBody / 1024) + " KiB";
  } else if (rc != CURLE_OK) {
    result.failure = trimmed(f.error[0] ? f.error : curl_easy_strerror(rc));
  } else if (status >= 400) {
    result.failure = statusFailure(f.sink.statusLine, status);
  } else if (!identity(f.sink.contentEncoding)) {
    result.failure = "The response from " + r.url + " is encoded as \"" + f.sink.contentEncoding +
                     "\", which was not asked for";
  } else {
    result.ok = true;
    result.body = std::move(f.sink.body);
  }
  return result;
}

}  // namespace

struct CurlTransferFactory::Worker {
  explicit Worker(Post p) : post(std::move(p)) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    if (multi) curl_multi_wakeup(multi);
    if (thread.joinable()) thread.join();
    if (multi) curl_multi_cleanup(multi);
  }

  void run();
  // A fetch that the worker could not carry to its end fails for its owner,
  // rather than leaving it waiting: the worker's thread must not end.
  void failed(const std::weak_ptr<FetchSlot>& slot, std::uint64_t id,
              const std::exception_ptr& why) noexcept {
    try {
      std::string what = "The transfer failed";
      try {
        std::rethrow_exception(why);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      post(FetchSlot::deliver(slot, id, FetchResult{false, {}, std::move(what)}));
    } catch (...) {
      // Not even that could be handed on: nothing is left to do.
    }
  }
  // Fetches asked for and dropped since the worker last looked.
  void add(Request r) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      incoming.push_back(std::move(r));
    }
    curl_multi_wakeup(multi);
  }
  void drop(std::uint64_t id) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      drops.push_back(id);
    }
    curl_multi_wakeup(multi);
  }

  const Post post;
  CURLM* multi = nullptr;
  std::thread thread;

  std::mutex mutex;
  bool stopping = false;
  std::vector<Request> incoming;
  std::vector<std::uint64_t> drops;

  // Only the window's thread touches these.
  std::uint64_t lastId = 0;
  std::size_t maxBody = kDefaultMaxBody;
  std::string caFile;
  std::optional<std::chrono::milliseconds> longestTimeout;
};

void CurlTransferFactory::Worker::run() {
  // Only this thread touches the fetches under way.
  std::map<std::uint64_t, std::unique_ptr<Running>> running;
  const auto end = [&](std::uint64_t id) {
    const auto it = running.find(id);
    if (it == running.end()) return;
    curl_multi_remove_handle(multi, it->second->easy);
    running.erase(it);
  };
  for (;;) {
    std::vector<Request> starts;
    std::vector<std::uint64_t> dropped;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (stopping) break;
      starts.swap(incoming);
      dropped.swap(drops);
    }
    for (Request& r : starts) {
      // Dropped before it ever started: nothing to do.
      if (std::find(dropped.begin(), dropped.end(), r.id) != dropped.end()) continue;
      const std::weak_ptr<FetchSlot> slot = r.slot;
      const std::uint64_t id = r.id;
      try {
        auto f = std::make_unique<Running>(std::move(r));
        if (!prepare(*f)) throw Failure("The transfer component could not be created");
        curl_easy_setopt(f->easy, CURLOPT_PRIVATE, f.get());
        running.emplace(id, std::move(f));
        curl_multi_add_handle(multi, running.at(id)->easy);
      } catch (...) {
        running.erase(id);
        failed(slot, id, std::current_exception());
      }
    }
    for (const std::uint64_t id : dropped) end(id);

    int active = 0;
    curl_multi_perform(multi, &active);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Running* f = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &f);
      if (!f) continue;
      const std::weak_ptr<FetchSlot> slot = f->request.slot;
      const std::uint64_t id = f->request.id;
      const CURLcode rc = message->data.result;
      try {
        if (const std::optional<RedirectStep> next = redirectOf(*f, rc)) {
          FetchResult stopped{false, {}, next->failure};
          if (stopped.failure.empty()) {
            curl_multi_remove_handle(multi, f->easy);
            if (restart(*f, next->target)) {
              curl_multi_add_handle(multi, f->easy);
              continue;
            }
            stopped.failure = "Operation timed out after " + std::to_string(f->request.timeoutMs) +
                              " milliseconds";
          }
          post(FetchSlot::deliver(slot, id, std::move(stopped)));
        } else {
          post(FetchSlot::deliver(slot, id, resultOf(*f, rc)));
        }
      } catch (...) {
        failed(slot, id, std::current_exception());
      }
      end(id);
    }
    // Wakes for a socket, a time-out of libcurl's, or a fetch asked for or
    // dropped (curl_multi_wakeup).
    curl_multi_poll(multi, nullptr, 0, running.empty() ? 60'000 : 1'000, nullptr);
  }
  for (auto& [id, f] : running) curl_multi_remove_handle(multi, f->easy);
}

// One owner's transfer: its settings and the fetch it waits for.
class CurlTransferFactory::Transfer final : public HttpTransfer {
 public:
  Transfer(std::shared_ptr<Worker> worker, std::chrono::milliseconds timeout)
      : worker_(std::move(worker)), timeout_(timeout) {}
  ~Transfer() override { cancel(); }

  void setAccessType(std::int32_t accessType) override {
    accessType_ = checkedAccessType(accessType);
  }
  void setProxy(const std::string& proxy) override { proxy_ = proxy; }

  void OpenURL(const std::string& url, Completion done) override {
    cancel();
    const std::uint64_t id = ++worker_->lastId;
    const std::chrono::milliseconds timeout =
        worker_->longestTimeout ? std::min(timeout_, *worker_->longestTimeout) : timeout_;
    slot_->expect(id, std::move(done));
    worker_->add(Request{id, slot_, url, accessType_, proxy_, static_cast<long>(timeout.count()),
                         worker_->maxBody, worker_->caFile});
  }

  void cancel() noexcept override {
    if (const std::uint64_t id = slot_->current()) worker_->drop(id);
    slot_->drop();
  }

 private:
  std::shared_ptr<Worker> worker_;
  std::chrono::milliseconds timeout_;
  std::int32_t accessType_ = kDirect;
  std::string proxy_;
  std::shared_ptr<FetchSlot> slot_ = std::make_shared<FetchSlot>();
};

CurlTransferFactory::CurlTransferFactory(Post post)
    : worker_(std::make_shared<Worker>(std::move(post))) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  worker_->multi = curl_multi_init();
  if (!worker_->multi) throw Failure("The transfer component could not be created");
  worker_->thread = std::thread([worker = worker_.get()] { worker->run(); });
}

CurlTransferFactory::~CurlTransferFactory() = default;

std::unique_ptr<HttpTransfer> CurlTransferFactory::createTransfer(
    std::chrono::milliseconds timeout) {
  return std::make_unique<Transfer>(worker_, timeout);
}

void CurlTransferFactory::setMaxBody(std::size_t bytes) { worker_->maxBody = bytes; }

void CurlTransferFactory::setCertificateAuthority(std::string pemFile) {
  worker_->caFile = std::move(pemFile);
}

void CurlTransferFactory::setLongestTimeout(std::chrono::milliseconds timeout) {
  worker_->longestTimeout = timeout;
}

}  // namespace mw
