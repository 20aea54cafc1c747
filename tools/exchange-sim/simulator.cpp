/*
 * Serves the exchange's documents over HTTP and lets control requests switch on one fault per
 * document. install() registers the routes; a document's route hands answer() a function that
 * makes its body, and answer() copies the current fault and sends the body whole, altered, late,
 * in part or not at all, for some faults by writing on the connection's socket itself. The
 * server's worker threads share the settings, the feed and the request log, which change under
 * mutex_. Waiting answers sleep on changed_, which the fault controls and stop() notify.
 */
#include "simulator.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "raw_answers.h"

namespace sim {
namespace {

constexpr const char* kText = "text/plain; charset=utf-8";
constexpr const char* kXml = "text/xml; charset=utf-8";
constexpr std::string_view kControlPrefix = "/control/";
// Longer than any client's time-out, short enough that a forgotten stall ends.
constexpr std::chrono::seconds kStallLimit{30};

std::chrono::local_seconds localNow() {
  using namespace std::chrono;
  const std::time_t now = system_clock::to_time_t(system_clock::now());
  std::tm t{};
  localtime_r(&now, &t);
  // tm counts years from 1900 and months from 0: tm_year 126 with tm_mon 11 is December 2026.
  const local_days date{year{t.tm_year + 1900} / month{static_cast<unsigned>(t.tm_mon + 1)} /
                        day{static_cast<unsigned>(t.tm_mday)}};
  return date + hours{t.tm_hour} + minutes{t.tm_min} + seconds{t.tm_sec};
}

// Control parameters are read from the raw query so that a value may itself
// hold "=", as in kind=delay=250.
std::optional<std::string> queryParam(std::string_view query, std::string_view name) {
  // The first parameter of that name wins. In doc=feed&kind=delay=250 the second pair is split at
  // its first "=", which leaves delay=250 as the value.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) {
      // A name without "=" yields an empty value, which callers can tell from a missing parameter.
      const std::string value{eq == std::string_view::npos ? "" : pair.substr(eq + 1)};
      return httplib::detail::decode_url(value, true);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// The query of a control request; a form-encoded POST body counts as well.
std::string controlQuery(const httplib::Request& req) {
  const std::size_t mark = req.target.find('?');
  std::string query = mark == std::string::npos ? "" : req.target.substr(mark + 1);
  // The body goes last, so a parameter given in both places is taken from the address. Without a
  // query the text starts with "&", an empty pair that queryParam() passes over.
  if (req.method == "POST" && !req.body.empty()) query += "&" + req.body;
  return query;
}

std::optional<std::pair<std::string, int>> endpoint(const sockaddr_storage& address) {
  // The listening address is IPv4. Another family gives nothing, which compares unequal to the
  // request's address.
  if (address.ss_family != AF_INET) return std::nullopt;
  sockaddr_in in{};
  std::memcpy(&in, &address, sizeof in);
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &in.sin_addr, text, sizeof text) == nullptr) return std::nullopt;
  return std::pair<std::string, int>{text, ntohs(in.sin_port)};
}

// The library's socket of the request's connection, found by the two
// addresses; -1 when there is none.
int connectionOf(const httplib::Request& req) {
  std::error_code error;
  // Walks the process's own open descriptors, since the handler is given addresses but no socket.
  // The error code keeps a failed opening from throwing; the loop then has no entries and the
  // result is -1.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_storage peer{};
    sockaddr_storage local{};
    socklen_t peerLength = sizeof peer;
    socklen_t localLength = sizeof local;
    // Files and the listening socket have no peer, so the call fails for them and they are
    // skipped.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) {
      continue;
    }
    // Both ends must match. A client socket inside this same process would carry the two addresses
    // the other way round and is not mistaken for the server's.
    if (endpoint(peer) == std::pair{req.remote_addr, req.remote_port} &&
        endpoint(local) == std::pair{req.local_addr, req.local_port}) {
      return fd;
    }
  }
  std::cerr << "exchange-sim: could not find the request's connection\n";
  return -1;
}

// The library cannot abandon a connection, so the handler shuts its socket
// down: the client sees the connection end without a single byte of answer.
// The library closes the descriptor later.
void abandonConnection(const httplib::Request& req) {
  // shutdown() leaves the descriptor number taken; a close() here would free it for another
  // connection while the library still uses it.
  if (const int fd = connectionOf(req); fd >= 0) shutdown(fd, SHUT_RDWR);
}

// An answer that the library would not write (a Content-Length of the
// fault's own), written on the socket as it stands; then the connection ends.
void answerRaw(const httplib::Request& req, const std::string& bytes) {
  const int fd = connectionOf(req);
  if (fd < 0) return;
  for (std::size_t sent = 0; sent < bytes.size();) {
    // send() may take a part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished client
    // into an error return instead of a SIGPIPE.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // Whatever the library then writes for this request no longer reaches the client.
  shutdown(fd, SHUT_RDWR);
}

// The text as one gzip member, as a server sends it with Content-Encoding: gzip.
std::string gzipped(const std::string& text) {
  z_stream z{};
  // 15 window bits, plus 16 for the gzip wrapper.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  // deflateBound() gives the largest size the result can have, so one deflate() call with Z_FINISH
  // is enough; the text is cut to the real size afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

// A reason phrase that a log viewer would break or reorder, were it written
// as it came: NEL and CSI, the line and paragraph separators, a
// right-to-left override and an isolate, in UTF-8, then NEL and CSI as the
// single bytes of ISO 8859-1, which HTTP allows in a reason phrase.
constexpr std::string_view kHostileReason =
    "Service\xC2\x85Unavailable \xC2\x9B"
    "2J\xE2\x80\xA8line\xE2\x80\xA9paragraph \xE2\x80\xAE"
    "desrever\xE2\x80\xAC \xE2\x81\xA7isolate\xE2\x81\xA9 latin \x85\x9B";

// The first row, then empty rows (one "$" each) until rows x the configured
// period no longer fits in 32 bits; a period that is not a positive number
// counts as 1000 ms.
std::string manyRows(const FeedSections& feed, const std::string& contractPeriod) {
  long long period = 1000;
  const auto [end, error] =
      std::from_chars(contractPeriod.data(), contractPeriod.data() + contractPeriod.size(), period);
  // Text after the digits counts as a bad period too: "250x" parses as 250 but stops before the
  // end, so 1000 is used.
  if (error != std::errc{} || end != contractPeriod.data() + contractPeriod.size() || period <= 0) {
    period = 1000;
  }
  const std::string tail = "#" + feed.footer + "#" + feed.time;
  const std::string first = feed.rows.empty() ? std::string() : feed.rows.front();
  // With a period of 1000 this is 2147483 + 1 rows, and 2147484 x 1000 is just above the 32-bit
  // limit of 2147483647.
  const std::size_t rows =
      static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / period + 1);
  // Short periods would ask for far more rows than fit; the cap keeps the whole body within
  // kLargestBody.
  const std::size_t room = kLargestBody - first.size() - tail.size();
  return first + std::string(std::min(rows - 1, room), '$') + tail;
}

}  // namespace

// The seed is read from settings_, as the parameter has been moved from by then; settings_ must
// therefore be declared before feed_.
Simulator::Simulator(Settings settings) : settings_(std::move(settings)), feed_(settings_.seed) {}

void Simulator::stop() {
  {
    // Setting the flag under the lock means that a waiter cannot check it, miss the notification
    // and then sleep on.
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

void Simulator::waitOrStop(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  // The condition looks at stopped_ alone, so clearing or changing the fault does not shorten a
  // delay already running.
  changed_.wait_for(lock, delay, [this] { return stopped_; });
}

void Simulator::waitWhile(Doc doc, FaultKind kind, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Ends at the limit, on stop(), or once the document's fault is gone or of another kind. Setting
  // the same kind again keeps the answer waiting.
  changed_.wait_for(lock, limit, [&] {
    const auto found = settings_.faults.find(doc);
    return stopped_ || found == settings_.faults.end() || found->second.kind != kind;
  });
}

void Simulator::answer(Doc doc, const httplib::Request& req, httplib::Response& res,
                       const BodyMaker& body, const char* contentType) {
  Fault fault;
  {
    // Works on a copy, so a control request cannot change the fault halfway through an answer. The
    // lock ends before body() is called, because the body makers take mutex_ themselves.
    std::lock_guard lock(mutex_);
    if (auto found = settings_.faults.find(doc); found != settings_.faults.end()) {
      fault = found->second;
    }
  }
  switch (fault.kind) {
    case FaultKind::html:
    case FaultKind::htmlAttr:
      res.set_content(errorPage(fault.kind == FaultKind::htmlAttr), "text/html");
      return;
    case FaultKind::empty:
      res.set_content("", contentType);
      return;
    case FaultKind::status500:
      res.status = 500;
      res.set_content("Internal Server Error\n", kText);
      return;
    case FaultKind::drop:
      abandonConnection(req);
      return;
    case FaultKind::oversized:
      res.set_content(oversizedBody(), contentType);
      return;
    case FaultKind::huge:
      res.set_content(hugeLine(), contentType);
      return;
    case FaultKind::delay:
      waitOrStop(fault.delay);
      // The body is made after the wait, so a late feed answer carries the prices and clock of the
      // moment it is sent. Fault{} asks for the normal body.
      res.set_content(body(Fault{}), contentType);
      return;
    case FaultKind::reset: {
      // The headers promise the whole body; half of it comes, then the end.
      auto whole = std::make_shared<std::string>(body(Fault{}));
      // The library calls the provider after answer() has returned, so the lambda shares ownership
      // of the text. Returning false makes the library give up the answer and end the connection.
      res.set_content_provider(whole->size(), contentType,
                               [whole](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write(whole->data(), whole->size() / 2);
                                 return false;
                               });
      return;
    }
    case FaultKind::stall:
      // Clearing the fault ends the wait but does not bring an answer: the connection is dropped
      // in either case.
      waitWhile(doc, FaultKind::stall, kStallLimit);
      abandonConnection(req);
      return;
    case FaultKind::holdBody: {
      // The headers promise the whole body; half of it comes, then nothing
      // until the fault changes, then the end.
      auto whole = std::make_shared<std::string>(body(Fault{}));
      // Runs after answer() has returned, hence the copies of doc and whole. It also uses this, so
      // the Simulator must outlive the server's work.
      res.set_content_provider(
          whole->size(), contentType,
          [this, doc, whole](std::size_t, std::size_t, httplib::DataSink& sink) {
            sink.write(whole->data(), whole->size() / 2);
            waitWhile(doc, FaultKind::holdBody, kStallLimit);
            return false;
          });
      return;
    }
    case FaultKind::late503:
      waitOrStop(fault.delay);
      res.status = 503;
      res.set_content("Service Unavailable\n", kText);
      return;
    case FaultKind::gzip:
      res.set_header("Content-Encoding", "gzip");
      res.set_content(gzipped(body(Fault{})), contentType);
      return;
    case FaultKind::contentLength: {
      const std::string whole = body(Fault{});
      answerRaw(req, "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(contentType) +
                         "\r\nContent-Length: " + fault.text + "\r\nConnection: close\r\n\r\n" +
                         whole);
      return;
    }
    case FaultKind::bigHeaders: {
      // Lines of 1 KiB each, name and line end included.
      const std::string padding(1024 - std::string_view("X-Padding-0000: \r\n").size(), 'p');
      for (std::size_t i = 0; i < fault.kibibytes; ++i) {
        char name[16];
        // The remainder keeps the number to four digits, so that the name and its NUL, 15 bytes,
        // fit the buffer; after 9999 the names start over.
        std::snprintf(name, sizeof name, "X-Padding-%04zu", i % 10000);
        res.set_header(name, padding);
      }
      res.set_content(body(Fault{}), contentType);
      return;
    }
    case FaultKind::redirectProtocolRelative:
      res.set_redirect("//127.0.0.1:" + std::to_string(req.local_port) + "/quellam/version.txt",
                       302);
      return;
    case FaultKind::status503:
      res.status = 503;
      res.set_content("Service Unavailable\n", kText);
      return;
    case FaultKind::status503Html:
      res.status = 503;
      res.set_content(errorPage(false), "text/html");
      return;
    case FaultKind::status503Reason:
      // The library writes every status with its own reason phrase.
      answerRaw(req, std::string("HTTP/1.1 503 ")
                         .append(kHostileReason)
                         .append("\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
                                 "Connection: close\r\n\r\n"));
      return;
    case FaultKind::redirectLoop:
      // The target includes the query, so the client comes back with the same request and meets
      // the same fault until it is changed.
      res.set_redirect(req.target, 302);
      return;
    case FaultKind::redirect: {
      // Once: the target, were it the same document, gets the normal answer.
      {
        // The kind is checked again because a control request may have set another fault since the
        // copy was taken, and that one must stay. Erasing before sending means that a client which
        // follows at once finds the fault gone.
        std::lock_guard lock(mutex_);
        if (auto found = settings_.faults.find(doc);
            found != settings_.faults.end() && found->second.kind == FaultKind::redirect) {
          settings_.faults.erase(found);
        }
      }
      answerRaw(req, rawRedirect(fault.status, fault.text));
      return;
    }
    case FaultKind::raw:
      // An unknown name sends no bytes and just ends the connection.
      answerRaw(req, rawAnswer(fault.text, body(Fault{})).value_or(""));
      return;
    case FaultKind::longHeader:
      answerRaw(req, rawLongHeader(fault.kibibytes, body(Fault{})));
      return;
    case FaultKind::garbage: {
      std::uint64_t count = 0;
      {
        std::lock_guard lock(mutex_);
        // Counting under the lock gives simultaneous requests different numbers, and so different
        // seeds below.
        count = ++garbageCount_;
      }
      res.set_content(garbageBody(settings_.seed + count), "application/octet-stream");
      return;
    }
    // These kinds change the content alone; the body maker gets the fault and applies it, or
    // ignores it.
    case FaultKind::none:
    case FaultKind::noSections:
    case FaultKind::oneSection:
    case FaultKind::emptyRows:
    case FaultKind::hugeField:
    case FaultKind::manyRows:
    case FaultKind::missingElement:
    case FaultKind::malformedElement:
    case FaultKind::notWellFormed:
    case FaultKind::manyElements:
      res.set_content(body(fault), contentType);
      return;
  }
}

std::string Simulator::feedBody(const std::string& currency, FaultKind shape) {
  std::optional<FeedSections> feed;
  std::string contractPeriod;
  {
    std::lock_guard lock(mutex_);
    // Moves the prices even when the requested shape hides them. The lock covers the draw and the
    // period; the text is put together from this call's own copy.
    feed = feed_.next(currency, localNow());
    contractPeriod = settings_.config.contractPeriod;
  }
  // An unknown currency gives an empty body, whatever the shape.
  if (!feed) return "";
  switch (shape) {
    case FaultKind::noSections:
      return feed->rowsText();
    case FaultKind::oneSection:
      return feed->rowsText() + "#" + feed->footer;
    case FaultKind::emptyRows:
      return "#" + feed->footer + "#" + feed->time;
    case FaultKind::hugeField: {
      const std::string whole = feed->text();
      if (!feed->rows.empty() && whole.size() < kLargestBody) {
        // A blank, then the padding.
        std::string padding(kLargestBody - whole.size(), 'X');
        padding.front() = ' ';
        // The padding goes at the end of the first row's contract name, before its first "|", and
        // brings the whole text to exactly kLargestBody. The size check above guarantees at least
        // one character for the blank.
        feed->rows.front().insert(feed->rows.front().find('|'), padding);
      }
      return feed->text();
    }
    case FaultKind::manyRows:
      return manyRows(*feed, contractPeriod);
    default:
      return feed->text();
  }
}

void Simulator::install(httplib::Server& server) {
  // Every request except the control address's is logged in arrival order.
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    if (!std::string_view{req.path}.starts_with(kControlPrefix)) {
      std::lock_guard lock(mutex_);
      // The target is logged with its query, so a test can see which currency was asked for.
      requests_.push_back(req.method + " " + req.target);
      // Address and port stand for the client's connection, which may carry several requests.
      peers_.emplace(req.remote_addr, req.remote_port);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.Get("/quellam/mwconfig.xml", [this](const httplib::Request& req, httplib::Response& res) {
    // The body maker may capture by reference because answer() calls it before returning; the
    // providers that run later hold finished text.
    answer(
        Doc::config, req, res,
        [&](const Fault& fault) {
          ConfigDamage damage;
          if (fault.kind == FaultKind::missingElement) damage.missing = fault.element;
          if (fault.kind == FaultKind::malformedElement) damage.malformed = fault.element;
          damage.notWellFormed = fault.kind == FaultKind::notWellFormed;
          damage.manyElements = fault.kind == FaultKind::manyElements;
          std::lock_guard lock(mutex_);
          // The port is the one the request arrived on, so the addresses lead back here even when
          // the system chose the port.
          const std::string origin = std::string(settings_.secure ? "https" : "http") + "://" +
                                     settings_.host + ":" + std::to_string(req.local_port);
          return configDocument(origin, settings_.config, damage);
        },
        kXml);
  });
  server.Get("/quellam/marketwatch", [this](const httplib::Request& req, httplib::Response& res) {
    // A missing parameter reads as an empty currency, which has no quotes and gets an empty body.
    const std::string currency = req.get_param_value("cur");
    answer(
        Doc::feed, req, res, [&](const Fault& fault) { return feedBody(currency, fault.kind); },
        kText);
  });
  server.Get("/quellam/message.txt", [this](const httplib::Request& req, httplib::Response& res) {
    answer(
        Doc::message, req, res,
        [&](const Fault&) {
          // The returned text is a copy made before the lock ends, since controlSet() may replace
          // the original at any time.
          std::lock_guard lock(mutex_);
          return settings_.message;
        },
        kText);
  });
  server.Get("/quellam/version.txt", [this](const httplib::Request& req, httplib::Response& res) {
    answer(
        Doc::version, req, res,
        [&](const Fault&) {
          std::lock_guard lock(mutex_);
          return versionDocument(settings_.version, settings_.prompt);
        },
        kText);
  });
  const auto page = [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(linkPage(req.path), kText);
  };
  // The patterns are regular expressions. These pages bypass answer(), so no fault touches them,
  // but their requests are logged.
  server.Get("/pages/.*", page);
  server.Get("/download/.*", page);

  const auto fault = [this](const httplib::Request& req, httplib::Response& res) {
    controlFault(req, res);
  };
  server.Get("/control/fault", fault);
  server.Post("/control/fault", fault);
  server.Get("/control/set",
             [this](const httplib::Request& req, httplib::Response& res) { controlSet(req, res); });
  server.Get("/control/clear", [this](const httplib::Request&, httplib::Response& res) {
    {
      std::lock_guard lock(mutex_);
      settings_.faults.clear();
    }
    // Wakes stalled and held answers; waitWhile() finds their fault gone and they end their
    // connections.
    changed_.notify_all();
    res.set_content("ok\n", kText);
  });
  server.Get("/control/requests", [this](const httplib::Request&, httplib::Response& res) {
    std::string text;
    {
      std::lock_guard lock(mutex_);
      for (const std::string& line : requests_) text += line + "\n";
    }
    res.set_content(text, kText);
  });
  server.Get("/control/connections", [this](const httplib::Request&, httplib::Response& res) {
    std::size_t count = 0;
    {
      std::lock_guard lock(mutex_);
      count = peers_.size();
    }
    res.set_content(std::to_string(count) + "\n", kText);
  });
  server.Get("/control/reset-log", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    requests_.clear();
    peers_.clear();
    res.set_content("ok\n", kText);
  });
}

void Simulator::controlFault(const httplib::Request& req, httplib::Response& res) {
  const std::string query = controlQuery(req);
  const std::optional<Doc> doc = parseDoc(queryParam(query, "doc").value_or(""));
  if (!doc) {
    res.status = 400;
    res.set_content("doc must be config, feed, message or version\n", kText);
    return;
  }
  const std::string kind = queryParam(query, "kind").value_or("");
  // The document is settled first because whether a fault is accepted depends on it.
  const std::optional<Fault> fault = parseFault(kind, *doc);
  if (!fault) {
    res.status = 400;
    res.set_content("no such fault for this document: " + kind + "\n", kText);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Replaces the fault the document had; two are not combined.
    settings_.faults[*doc] = *fault;
  }
  changed_.notify_all();
  res.set_content("ok\n", kText);
}

void Simulator::controlSet(const httplib::Request& req, httplib::Response& res) {
  const std::string query = controlQuery(req);
  const std::string doc = queryParam(query, "doc").value_or("");
  // An empty body= is valid and blanks the text, while leaving the parameter out is an error.
  const std::optional<std::string> body = queryParam(query, "body");
  std::lock_guard lock(mutex_);
  // The pointer leads into settings_, so the lock is taken before it is chosen and held until the
  // text is stored. No notification follows, as no wait depends on these texts.
  std::string* target = doc == "message"   ? &settings_.message
                        : doc == "version" ? &settings_.version
                        : doc == "prompt"  ? &settings_.prompt
                                           : nullptr;
  if (target == nullptr || !body) {
    res.status = 400;
    res.set_content("usage: /control/set?doc=message|version|prompt&body=TEXT\n", kText);
    return;
  }
  *target = *body;
  res.set_content("ok\n", kText);
}

}  // namespace sim
