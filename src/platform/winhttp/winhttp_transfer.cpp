#include "platform/winhttp/winhttp_transfer.h"

#include "platform/win32/support/windows_api.h"
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/fetch_slot.h"
#include "platform/redirects.h"
#include "platform/response_head.h"
#include "platform/utf8.h"
#include "platform/win32/support/text.h"
#include "platform/win32/support/wine.h"

// Why WinHTTP's asynchronous mode rather than a worker thread of our own that
// makes blocking calls, as the libcurl binding does: the asynchronous calls
// return at once and complete on WinHTTP's threads, so no thread of ours ever
// waits on a socket. Dropping a fetch is closing its request handle, which
// returns at once whatever the server does, and the component ends without a
// thread to join. A blocking call is not promised to return at once when its
// handle is closed from another thread, so a worker stuck in one could hold
// up the next fetch or the program's end.

namespace mw {

namespace {

constexpr DWORD kChunk = 64u * 1024u;

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string tooLarge(const std::string& url, std::size_t maxBody) {
  return "The response from " + url + " is larger than " + std::to_string(maxBody / 1024) + " KiB";
}

std::string notAskedFor(const std::string& url, const std::string& encoding) {
  return "The response from " + url + " is encoded as \"" + encoding +
         "\", which was not asked for";
}

// The bytes of a header as the server sent them. WinHTTP gives headers as
// UTF-16, widened from the bytes by the system's code page (Wine), or read
// as UTF-8; bytes that make UTF-8 again are taken as sent, so that a
// Location in UTF-8 is encoded once, not read twice over.
std::string headerBytes(const std::wstring& text) {
  if (text.empty()) return "";
  BOOL lossy = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
  if (size > 0 && !lossy) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                        bytes.data(), size, nullptr, &lossy);
    bool utf8 = !lossy;
    for (std::size_t at = 0; utf8 && at < bytes.size();) {
      const std::size_t length = utf8CharacterAt(bytes, at).length;
      utf8 = length != 0;
      at += length;
    }
    if (utf8) return bytes;
  }
  return win32::toUtf8(text);
}

// WinHTTP's errors in words. The system's message table would give the
// user's language, but the log and the tests want one text everywhere, and
// Wine's winhttp.dll carries no messages at all.
std::string errorText(DWORD code) {
  std::string text;
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      text = "The operation timed out";
      break;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      text = "The server name could not be resolved";
      break;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      text = "Cannot connect to the server";
      break;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      text = "The connection with the server was reset or closed";
      break;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      text = "The server returned an invalid or unrecognized response";
      break;
    case ERROR_WINHTTP_INVALID_URL:
      text = "The address is not valid";
      break;
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      text = "The address names a protocol other than http or https";
      break;
    case ERROR_WINHTTP_REDIRECT_FAILED:
      text = "The redirect could not be followed";
      break;
    case ERROR_WINHTTP_RESEND_REQUEST:
      text = "The request would have to be sent again";
      break;
    case ERROR_WINHTTP_SECURE_FAILURE:
      text = "The secure connection could not be made: the server's certificate was refused";
      break;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      // Wine reports a refused certificate this way too, without the details.
      text =
          "The secure connection could not be made: the server's certificate or the handshake "
          "was refused";
      break;
    case ERROR_WINHTTP_SECURE_FAILURE_PROXY:
      text = "The secure connection to the proxy could not be made";
      break;
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      text = "The server's certificate names another host name";
      break;
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      text = "The server's certificate has expired or is not yet valid";
      break;
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      text = "The server's certificate is signed by an unknown authority";
      break;
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      text = "The server's certificate is not valid";
      break;
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      text = "The server's certificate has been revoked";
      break;
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
      text = "The server's certificate could not be checked for revocation";
      break;
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      text = "The server asks for a client certificate";
      break;
    case ERROR_WINHTTP_LOGIN_FAILURE:
      text = "The proxy or the server refused the log-on";
      break;
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      text = "The operation was cancelled";
      break;
    case ERROR_WINHTTP_INTERNAL_ERROR:
      text = "WinHTTP failed internally";
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      text = "Not enough memory";
      break;
    case ERROR_INVALID_PARAMETER:
      text = "An address or proxy text that WinHTTP does not accept";
      break;
    default:
      text = "The transfer failed";
      break;
  }
  return text + " (WinHTTP error " + std::to_string(code) + ")";
}

// What the secure-failure notification's flags say of the certificate.
std::string secureFailureText(DWORD flags) {
  std::vector<std::string> why;
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) {
    why.emplace_back("is signed by an unknown authority");
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) {
    why.emplace_back("names another host name");
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) {
    why.emplace_back("has expired or is not yet valid");
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) why.emplace_back("has been revoked");
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED) {
    why.emplace_back("could not be checked for revocation");
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT) why.emplace_back("is not valid");
  std::string text = "The server's certificate was refused";
  if (why.empty() && (flags & WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR)) {
    text = "The secure channel to the server failed";
  }
  for (std::size_t i = 0; i < why.size(); ++i) {
    text += (i == 0 ? ": it " : (i + 1 == why.size() ? " and " : ", ")) + why[i];
  }
  return text + " (WinHTTP error " + std::to_string(ERROR_WINHTTP_SECURE_FAILURE) + ")";
}

// A response header as text; nothing when the response has none.
std::optional<std::wstring> queryText(HINTERNET request, DWORD info) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return std::nullopt;
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(bytes / sizeof(wchar_t));
  return text;
}

std::optional<std::uint64_t> decimal(const std::wstring& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - L'0');
  }
  return n;
}

// Wine's WinHTTP (8.0) frees a host's record in its idle-connection collector
// while it still walks that host's list of connections, when the last
// connection kept alive for the host expires; the program then reads freed
// memory on the collector's thread and may fault. Under Wine no connection is
// kept alive, so the collector never runs. Windows keeps them.
bool keepAliveIsSafe() { return !win32::underWine(); }

}  // namespace

// A WinHTTP session and what it was opened with. WinHTTP keeps the
// connections it may reuse per session. The handle is closed with the last
// owner: the factory, or a fetch that outlives a change of proxy.
struct WinHttpTransferFactory::Session {
  Session(std::int32_t type, std::string text);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (handle) WinHttpCloseHandle(handle);
  }

  std::int32_t accessType;
  std::string proxy;
  HINTERNET handle = nullptr;
  DWORD error = ERROR_SUCCESS;  // why there is no handle
};

// What the factory and its fetches share.
struct WinHttpTransferFactory::Shared {
  explicit Shared(Post p) : post(std::move(p)) {}
  std::mutex mutex;
  Post post;
  // False once the factory is gone: nothing is posted after that, so that
  // the window's queue may go right after the factory.
  bool open = true;

  // Only the window's thread touches these.
  std::shared_ptr<Session> session;
  std::uint64_t lastId = 0;
  std::size_t maxBody = kDefaultMaxBody;
  std::optional<std::chrono::milliseconds> longestTimeout;

  // The session for that access type and proxy, made when first needed or
  // when either has changed; one whose handle could not be made is tried
  // again with the next fetch.
  std::shared_ptr<Session> sessionFor(std::int32_t accessType, const std::string& proxy) {
    if (!session || !session->handle || session->accessType != accessType ||
        session->proxy != proxy) {
      session = std::make_shared<Session>(accessType, proxy);
    }
    return session;
  }
};

// One fetch. WinHTTP names it to the callback by the request's context value;
// it keeps itself alive (`self`) until WinHTTP has let go of the request,
// which is the last notification WinHTTP sends for it.
struct WinHttpTransferFactory::Fetch : std::enable_shared_from_this<Fetch> {
  Fetch() = default;
  Fetch(const Fetch&) = delete;
  Fetch& operator=(const Fetch&) = delete;
  ~Fetch();

  std::shared_ptr<Shared> shared;
  std::weak_ptr<FetchSlot> slot;
  std::uint64_t id = 0;
  std::string url;
  std::shared_ptr<Session> session;
  std::chrono::steady_clock::time_point deadline;
  std::chrono::milliseconds timeout{0};
  std::size_t maxBody = 0;

  // Set by the window's thread when the owner no longer wants the result;
  // read by WinHTTP's threads, which then post nothing.
  std::atomic<bool> dropped{false};

  // Recursive: WinHTTP may call back on the calling thread before a call
  // returns (a read whose data is already there). The window's thread takes
  // it only to start the fetch, never to drop it: under Wine a call made in
  // a callback may wait on the network while it is held.
  std::recursive_mutex mutex;
  // True once the result is out or the fetch is dropped: from then on no call
  // is made with the handles, and they are closed once.
  bool closed = false;
  // The request is on its way: from then on WinHTTP's notifications carry
  // the fetch, and the window's thread leaves its handles to them.
  bool sent = false;
  // Requests that WinHTTP has not yet let go of: one, and two for a moment
  // while a redirect replaces one with the next.
  int requests = 0;
  std::string currentUrl;  // of the request on its way
  HINTERNET connect = nullptr;
  HINTERNET request = nullptr;
  std::shared_ptr<Fetch> self;
  // Ends the fetch at its deadline, whatever step WinHTTP is in.
  PTP_TIMER timer = nullptr;

  std::vector<char> buffer;
  std::string body;
  DWORD status = 0;
  std::string statusText;
  std::optional<std::uint64_t> contentLength;
  int redirects = 0;
  DWORD secureFlags = 0;

  void start();
  // From the window's thread: returns at once, the handles are closed on a
  // thread of the system's pool.
  void drop() noexcept;
  void abort() noexcept;
  void closeHandles() noexcept;
  static void CALLBACK onStatus(HINTERNET handle, DWORD_PTR context, DWORD code, LPVOID info,
                                DWORD length);
  static void CALLBACK onDeadline(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_TIMER);
  static void CALLBACK onDropped(PTP_CALLBACK_INSTANCE instance, PVOID context);
  template <class Step>
  void step(Step&& work) noexcept;

 private:
  void handle(DWORD code, LPVOID info, DWORD length);
  bool open(const std::string& address);
  void follow(const std::string& location);
  bool armTimeouts();
  std::string timedOut() const;
  void receive();
  void onHeaders();
  void queryData();
  void onDataAvailable(DWORD available);
  void onRead(DWORD length);
  void onEnd();
  void fail(DWORD error);
  void finish(FetchResult result);
};

WinHttpTransferFactory::Session::Session(std::int32_t type, std::string text)
    : accessType(type), proxy(std::move(text)) {
  // Direct means direct: no proxy of the system's settings either. An empty
  // proxy text names no proxy, as for the libcurl binding.
  const bool viaProxy = accessType == HttpTransfer::kNamedProxy && !proxy.empty();
  const std::wstring proxyName = win32::toUtf16(proxy);
  handle = WinHttpOpen(L"ZeloraMarketWatch",
                       viaProxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                       viaProxy ? proxyName.c_str() : WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (!handle) {
    error = GetLastError();
    return;
  }
  const WINHTTP_STATUS_CALLBACK refused =
      reinterpret_cast<WINHTTP_STATUS_CALLBACK>(static_cast<std::intptr_t>(-1));
  if (WinHttpSetStatusCallback(handle, &Fetch::onStatus, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS,
                               0) == refused) {
    error = GetLastError();
    WinHttpCloseHandle(std::exchange(handle, nullptr));
  }
}

void WinHttpTransferFactory::Fetch::start() {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  if (std::string why = schemeFailure(url); !why.empty()) {
    return finish(FetchResult{false, {}, std::move(why)});
  }
  if (!session->handle) return fail(session->error);
  timer = CreateThreadpoolTimer(&Fetch::onDeadline, this, nullptr);
  if (!timer) return fail(GetLastError());
  // A relative due time: negative, in units of 100 ns.
  const std::int64_t due = -std::chrono::duration_cast<std::chrono::nanoseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count() /
                           100;
  ULARGE_INTEGER dueTime{};
  dueTime.QuadPart = static_cast<ULONGLONG>(std::min<std::int64_t>(due, -1));
  FILETIME dueFileTime{dueTime.LowPart, dueTime.HighPart};
  SetThreadpoolTimer(timer, &dueFileTime, 0, 0);
  sent = open(url);
}

// One request of the fetch: the first, or one that follows a redirect. The
// handles of the request before, if any, go once this one is on its way.
bool WinHttpTransferFactory::Fetch::open(const std::string& address) {
  // A fragment is for the reader; it never goes to the server.
  const std::wstring wide = win32::toUtf16(address.substr(0, address.find('#')));
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
      parts.dwHostNameLength == 0) {
    finish(FetchResult{false, {}, "The address " + address + " is not valid"});
    return false;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  const HINTERNET before[2] = {std::exchange(request, nullptr), std::exchange(connect, nullptr)};
  const auto closeBefore = [&before] {
    for (HINTERNET h : before) {
      if (h) WinHttpCloseHandle(h);
    }
  };
  connect = WinHttpConnect(session->handle, host.c_str(), parts.nPort, 0);
  if (!connect) {
    closeBefore();
    fail(GetLastError());
    return false;
  }
  request = WinHttpOpenRequest(connect, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                               WINHTTP_DEFAULT_ACCEPT_TYPES,
                               parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (!request) {
    closeBefore();
    fail(GetLastError());
    return false;
  }
  Fetch* me = this;
  if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &me, sizeof me)) {
    closeBefore();
    fail(GetLastError());
    return false;
  }
  // From here on WinHTTP names this fetch to the callback, and the last
  // notification of its last request says when it has let go of it.
  ++requests;
  self = shared_from_this();
  // Now the request before may go: its last notification finds this one open.
  closeBefore();
  currentUrl = address;
  status = 0;  // of this request's answer, once its head is read

  // Redirects are followed here, not by WinHTTP, so that each is resolved
  // as a browser resolves it (Wine takes "//host/x" for a path) and checked
  // like the first request.
  DWORD redirectPolicy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  DWORD disabled = WINHTTP_DISABLE_COOKIES | (keepAliveIsSafe() ? 0 : WINHTTP_DISABLE_KEEP_ALIVE);
  DWORD headerBytes = static_cast<DWORD>(HttpTransfer::kMaxHeaderBytes);
  if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &redirectPolicy,
                        sizeof redirectPolicy) ||
      !WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled) ||
      !WinHttpSetOption(request, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &headerBytes,
                        sizeof headerBytes)) {
    fail(GetLastError());
    return false;
  }
  if (!armTimeouts()) return false;
  if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                          reinterpret_cast<DWORD_PTR>(me))) {
    fail(GetLastError());
    return false;
  }
  return true;
}

// Each step of WinHTTP gets the time left of the whole fetch as its own
// time-out; the timer cuts what that leaves over (sending is several steps:
// the name, the connection, the request). The name alone is left to the
// timer: WinHTTP resolves a name with a time-out on a second thread of the
// pool while the first waits for it (Wine does), and without one on the
// thread that needs it.
bool WinHttpTransferFactory::Fetch::armTimeouts() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    finish(FetchResult{false, {}, timedOut()});
    return false;
  }
  // 0 would mean "no time-out" to WinHTTP.
  const int ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, INT_MAX));
  DWORD responseMs = static_cast<DWORD>(ms);
  if (!WinHttpSetTimeouts(request, 0, ms, ms, ms) ||
      !WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseMs,
                        sizeof responseMs)) {
    fail(GetLastError());
    return false;
  }
  return true;
}

WinHttpTransferFactory::Fetch::~Fetch() {
  if (!timer) return;
  // Waits for a deadline that is being handled elsewhere: a short step.
  SetThreadpoolTimer(timer, nullptr, 0, 0);
  WaitForThreadpoolTimerCallbacks(timer, TRUE);
  CloseThreadpoolTimer(timer);
}

void CALLBACK WinHttpTransferFactory::Fetch::onDeadline(PTP_CALLBACK_INSTANCE instance,
                                                        PVOID context, PTP_TIMER) {
  // The fetch is alive while its destructor has not waited for this call;
  // a fetch already ending gives nothing here.
  const std::shared_ptr<Fetch> keep = static_cast<Fetch*>(context)->weak_from_this().lock();
  if (!keep) return;
  // `keep` may be the last owner: its destructor, on this thread, must not
  // wait for this very call.
  DisassociateCurrentThreadFromCallback(instance);
  keep->step([&keep] { keep->finish(FetchResult{false, {}, keep->timedOut()}); });
}

void CALLBACK WinHttpTransferFactory::Fetch::onStatus(HINTERNET, DWORD_PTR context, DWORD code,
                                                      LPVOID info, DWORD length) {
  // The session's and the connection's notifications carry no context.
  auto* fetch = reinterpret_cast<Fetch*>(context);
  if (!fetch) return;
  if (code == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    std::shared_ptr<Fetch> last;
    {
      const std::lock_guard<std::recursive_mutex> lock(fetch->mutex);
      // The request that a redirect replaced lets go while its successor runs.
      if (--fetch->requests == 0) last = std::move(fetch->self);
    }
    return;  // `last` may end the fetch here, after its lock is released
  }
  switch (code) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      break;
    default:
      return;
  }
  // Kept for this call: a step may close the request, and WinHTTP may then
  // send its last notification on this thread before the step returns.
  const std::shared_ptr<Fetch> keep = fetch->weak_from_this().lock();
  if (!keep) return;
  keep->step([&] { keep->handle(code, info, length); });
}

// The one barrier of WinHTTP's and the pool's threads: a step runs under the
// fetch's lock, and a failure that escapes it ends the fetch as failed, so
// that nothing unwinds into the system's frames and the owner still learns
// how its fetch ended. The handles go when the step is done.
template <class Step>
void WinHttpTransferFactory::Fetch::step(Step&& work) noexcept {
  try {
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!closed) std::forward<Step>(work)();
  } catch (...) {
    std::string what = "The transfer failed";
    try {
      std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
      what += std::string(": ") + e.what();
    } catch (...) {
    }
    try {
      const std::lock_guard<std::recursive_mutex> lock(mutex);
      finish(FetchResult{false, {}, std::move(what)});
    } catch (...) {
      // Not even the failure could be posted (finish marks the fetch closed
      // before it posts): the handles go all the same.
    }
  }
  closeHandles();
}

void WinHttpTransferFactory::Fetch::handle(DWORD code, LPVOID info, DWORD length) {
  switch (code) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      receive();
      return;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      onHeaders();
      return;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      onDataAvailable(info && length >= sizeof(DWORD) ? *static_cast<const DWORD*>(info) : 0);
      return;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      onRead(length);
      return;
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
      if (info && length >= sizeof(DWORD)) secureFlags = *static_cast<const DWORD*>(info);
      return;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
      fail(result ? result->dwError : ERROR_WINHTTP_INTERNAL_ERROR);
      return;
    }
    default:
      return;
  }
}

void WinHttpTransferFactory::Fetch::receive() {
  if (!armTimeouts()) return;
  if (!WinHttpReceiveResponse(request, nullptr)) fail(GetLastError());
}

void WinHttpTransferFactory::Fetch::onHeaders() {
  DWORD code = 0;
  DWORD size = sizeof code;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
    return fail(GetLastError());
  }
  // Windows keeps to the option's limit as it reads; Wine reads them all.
  const std::string head =
      headerBytes(queryText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF).value_or(L""));
  if (head.size() > HttpTransfer::kMaxHeaderBytes) {
    return finish(FetchResult{false, {}, ResponseHeadCheck::headersTooLarge(url)});
  }
  // The rules that the libcurl binding holds a head to as well.
  if (std::string why = ResponseHeadCheck(url).head(head); !why.empty()) {
    return finish(FetchResult{false, {}, std::move(why)});
  }
  status = code;
  statusText = win32::toUtf8(queryText(request, WINHTTP_QUERY_STATUS_TEXT).value_or(L""));
  if (isFollowedRedirect(static_cast<long>(status))) {
    if (const auto location = queryText(request, WINHTTP_QUERY_LOCATION)) {
      return follow(headerBytes(*location));
    }
  }
  // No encoding was asked for: a body that comes encoded anyway is no text.
  if (const auto encoding = queryText(request, WINHTTP_QUERY_CONTENT_ENCODING)) {
    const std::string name = win32::toUtf8(*encoding);
    if (!name.empty() && lowered(name) != "identity") {
      return finish(FetchResult{false, {}, notAskedFor(url, name)});
    }
  }
  // A body announced as too large fails before a byte of it is read, and so
  // does one announced with a length that is no number of bytes.
  if (!queryText(request, WINHTTP_QUERY_TRANSFER_ENCODING)) {
    if (const auto length = queryText(request, WINHTTP_QUERY_CONTENT_LENGTH)) {
      contentLength = decimal(*length);
      if (!contentLength) {
        return finish(
            FetchResult{false, {}, "The response from " + url + " has an invalid Content-Length"});
      }
    }
  }
  if (contentLength && *contentLength > maxBody) {
    return finish(FetchResult{false, {}, tooLarge(url, maxBody)});
  }
  if (contentLength) body.reserve(static_cast<std::size_t>(*contentLength));
  queryData();
}

// The redirect's target, resolved by the rules both bindings share, then
// fetched like the first one.
void WinHttpTransferFactory::Fetch::follow(const std::string& location) {
  RedirectStep next = nextRedirect(currentUrl, location, redirects);
  if (!next.failure.empty()) return finish(FetchResult{false, {}, std::move(next.failure)});
  ++redirects;
  open(next.target);
}

// The body is read as WinHTTP has it: ask what is there, then read just
// that. A read asked for more than has arrived may wait on the network in
// the calling thread under Wine, and here that is a callback holding the
// fetch's lock.
void WinHttpTransferFactory::Fetch::queryData() {
  if (!armTimeouts()) return;
  if (!WinHttpQueryDataAvailable(request, nullptr)) fail(GetLastError());
}

void WinHttpTransferFactory::Fetch::onDataAvailable(DWORD available) {
  if (available == 0) return onEnd();
  if (body.size() + available > maxBody)
    return finish(FetchResult{false, {}, tooLarge(url, maxBody)});
  if (!armTimeouts()) return;
  // Made once the answer is there, not when the fetch starts: a fetch dropped
  // while the server is slow (the user clicking from currency to currency)
  // then never has one. Under Wine each dropped fetch's block left the heap
  // a few KiB larger for good (bench/win32/dropped_fetches.cpp).
  if (buffer.empty()) buffer.resize(kChunk);
  const DWORD chunk = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
  if (!WinHttpReadData(request, buffer.data(), chunk, nullptr)) fail(GetLastError());
}

void WinHttpTransferFactory::Fetch::onRead(DWORD length) {
  if (length == 0) return onEnd();
  if (body.size() + length > maxBody) return finish(FetchResult{false, {}, tooLarge(url, maxBody)});
  body.append(buffer.data(), length);
  queryData();
}

void WinHttpTransferFactory::Fetch::onEnd() {
  // WinHTTP may end a body quietly when the server closes the connection early.
  if (contentLength && body.size() < *contentLength) {
    return finish(FetchResult{false,
                              {},
                              "The connection closed with " +
                                  std::to_string(*contentLength - body.size()) +
                                  " bytes of the response from " + url + " unread"});
  }
  if (status >= 400) {
    return finish(FetchResult{
        false,
        {},
        "HTTP " + std::to_string(status) + (statusText.empty() ? "" : " " + statusText)});
  }
  finish(FetchResult{true, std::move(body), {}});
}

std::string WinHttpTransferFactory::Fetch::timedOut() const {
  return "The operation timed out after " + std::to_string(timeout.count()) + " ms";
}

void WinHttpTransferFactory::Fetch::fail(DWORD error) {
  if (error == ERROR_WINHTTP_TIMEOUT) return finish(FetchResult{false, {}, timedOut()});
  // Refused before any head was taken: WinHTTP could not read the status
  // line (Wine takes one without a reason phrase, or an interim 100, for
  // invalid too).
  if (error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE && status == 0) {
    return finish(FetchResult{
        false,
        {},
        ResponseHeadCheck::refused(url, true) + " (WinHTTP error " + std::to_string(error) + ")"});
  }
  if (error == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW) {
    return finish(FetchResult{false, {}, ResponseHeadCheck::headersTooLarge(url)});
  }
  if (error == ERROR_WINHTTP_SECURE_FAILURE && secureFlags != 0) {
    return finish(FetchResult{false, {}, secureFailureText(secureFlags)});
  }
  finish(FetchResult{false, {}, errorText(error)});
}

// Hands the result to the window's thread, once, unless the owner has
// dropped the fetch; the handles are closed when the step that got here has
// returned.
void WinHttpTransferFactory::Fetch::finish(FetchResult result) {
  if (closed) return;
  closed = true;
  if (dropped) return;
  const std::lock_guard<std::mutex> lock(shared->mutex);
  if (!shared->open) return;
  shared->post(FetchSlot::deliver(slot, id, std::move(result)));
}

void WinHttpTransferFactory::Fetch::drop() noexcept {
  dropped = true;
  // The callback owns a reference until it has run.
  auto* keep = new (std::nothrow) std::shared_ptr<Fetch>(shared_from_this());
  if (keep && TrySubmitThreadpoolCallback(&Fetch::onDropped, keep, nullptr)) return;
  delete keep;
  abort();  // without a thread of the pool: here, as the last resort
}

void CALLBACK WinHttpTransferFactory::Fetch::onDropped(PTP_CALLBACK_INSTANCE, PVOID context) {
  const std::unique_ptr<std::shared_ptr<Fetch>> keep(static_cast<std::shared_ptr<Fetch>*>(context));
  (*keep)->abort();
}

void WinHttpTransferFactory::Fetch::abort() noexcept {
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    closed = true;
  }
  closeHandles();
}

void WinHttpTransferFactory::Fetch::closeHandles() noexcept {
  HINTERNET handles[2] = {};
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!closed) return;
    handles[0] = std::exchange(request, nullptr);
    handles[1] = std::exchange(connect, nullptr);
    if (timer) SetThreadpoolTimer(timer, nullptr, 0, 0);
  }
  // Closing the request may end this fetch (its last notification): no
  // member is touched from here on.
  for (HINTERNET h : handles) {
    if (h) WinHttpCloseHandle(h);
  }
}

// One owner's transfer: its settings and the fetch it waits for.
class WinHttpTransferFactory::Transfer final : public HttpTransfer {
 public:
  Transfer(std::shared_ptr<Shared> shared, std::chrono::milliseconds timeout)
      : shared_(std::move(shared)), timeout_(timeout) {}
  ~Transfer() override { cancel(); }

  void setAccessType(std::int32_t accessType) override {
    accessType_ = checkedAccessType(accessType);
  }
  void setProxy(const std::string& proxy) override { proxy_ = proxy; }

  void OpenURL(const std::string& url, Completion done) override {
    cancel();
    const std::chrono::milliseconds timeout =
        shared_->longestTimeout ? std::min(timeout_, *shared_->longestTimeout) : timeout_;
    auto fetch = std::make_shared<Fetch>();
    fetch->shared = shared_;
    fetch->slot = slot_;
    fetch->id = ++shared_->lastId;
    fetch->url = url;
    fetch->timeout = timeout;
    fetch->deadline = std::chrono::steady_clock::now() + timeout;
    fetch->maxBody = shared_->maxBody;
    fetch->session = shared_->sessionFor(accessType_, proxy_);
    slot_->expect(fetch->id, std::move(done));
    fetch_ = fetch;
    fetch->start();
    // A fetch that could not start has its failure posted; its handles go now.
    if (!fetch->sent) fetch->closeHandles();
  }

  void cancel() noexcept override {
    slot_->drop();
    if (const std::shared_ptr<Fetch> fetch = std::exchange(fetch_, {}).lock()) fetch->drop();
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::chrono::milliseconds timeout_;
  std::int32_t accessType_ = kDirect;
  std::string proxy_;
  std::shared_ptr<FetchSlot> slot_ = std::make_shared<FetchSlot>();
  // Kept alive by WinHTTP's hold on its request, not by the owner.
  std::weak_ptr<Fetch> fetch_;
};

WinHttpTransferFactory::WinHttpTransferFactory(Post post)
    : shared_(std::make_shared<Shared>(std::move(post))) {}

WinHttpTransferFactory::~WinHttpTransferFactory() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->open = false;
}

std::unique_ptr<HttpTransfer> WinHttpTransferFactory::createTransfer(
    std::chrono::milliseconds timeout) {
  return std::make_unique<Transfer>(shared_, timeout);
}

void WinHttpTransferFactory::setMaxBody(std::size_t bytes) { shared_->maxBody = bytes; }

void WinHttpTransferFactory::setLongestTimeout(std::chrono::milliseconds timeout) {
  shared_->longestTimeout = timeout;
}

}  // namespace mw
