#include "platform/curl/curl_transfer.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/failure.h"

namespace mw {

namespace {

struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool tooLarge = false;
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

CURL* handle(void* p) { return static_cast<CURL*>(p); }

}  // namespace

CurlTransfer::CurlTransfer() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl_ = curl_easy_init();
  if (!curl_) throw Failure("The transfer component could not be created");
}

CurlTransfer::~CurlTransfer() { curl_easy_cleanup(handle(curl_)); }

void CurlTransfer::setAccessType(std::int32_t accessType) {
  if (accessType != kDirect && accessType != kNamedProxy) {
    throw Failure("Invalid access type " + std::to_string(accessType));
  }
  accessType_ = accessType;
}

void CurlTransfer::setProxy(const std::string& proxy) { proxy_ = proxy; }

std::string CurlTransfer::OpenURL(const std::string& url) {
  CURL* c = handle(curl_);
  curl_easy_reset(c);
  Sink sink;
  sink.limit = maxBody_;
  char error[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBody_));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // Direct means direct: an empty proxy text also ignores the environment.
  curl_easy_setopt(c, CURLOPT_PROXY, accessType_ == kNamedProxy ? proxy_.c_str() : "");

  const CURLcode rc = curl_easy_perform(c);
  if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    throw Failure("The response from " + url + " is larger than " +
                  std::to_string(maxBody_ / 1024) + " KiB");
  }
  if (rc != CURLE_OK) {
    std::string what = error[0] ? error : curl_easy_strerror(rc);
    while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
    throw Failure(what);
  }
  return std::move(sink.body);
}

}  // namespace mw
