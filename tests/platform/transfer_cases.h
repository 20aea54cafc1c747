#pragma once

// What every transfer binding must do against the exchange simulator, as one
// table that each binding's test runs against its own transfer: the libcurl
// binding's on Linux, the WinHTTP binding's under Wine or on Windows. A runner
//   1. asks the simulator for /control/clear, then for /control/<setup>;
//   2. sets the case's time-out on the transfer when it names one;
//   3. fetches address(case, ...) and waits for the completion;
//   4. expects mismatch(case, result, address) to be "".
// No test framework here: the runners bring their own.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/http_transfer.h"

namespace mw::test {

struct TransferCase {
  enum class Expect {
    bodyHas,     // the fetch succeeds and its body holds `text`
    bodyIs,      // the fetch succeeds and its body is `text` exactly
    bodySize,    // the fetch succeeds and its body has `size` bytes
    failureIs,   // the fetch fails with `text` as its description
    failureHas,  // the fetch fails and its description holds `text`
    anyFailure,  // the fetch fails with some description
  };

  std::string name;
  // A control query ("fault?doc=feed&kind=html"); "" for none.
  std::string setup;
  // "{sim}" stands for the simulator's base address, "{closed}" for an
  // address of a loopback port that nothing listens on.
  std::string address;
  Expect expect = Expect::anyFailure;
  // "{url}" stands for the fetched address.
  std::string text;
  std::size_t size = 0;
  // 0: the transfer's own time-out.
  std::chrono::milliseconds timeout{0};
};

inline std::string replaced(std::string text, const std::string& token, const std::string& by) {
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + by.size())) {
    text.replace(at, token.size(), by);
  }
  return text;
}

// The address the case fetches; `simulator` without a trailing "/".
inline std::string address(const TransferCase& c, const std::string& simulator,
                           const std::string& closedPort) {
  return replaced(replaced(c.address, "{sim}", simulator), "{closed}", closedPort);
}

// "" when the result is what the case expects, else what differs.
inline std::string mismatch(const TransferCase& c, const FetchResult& r, const std::string& url) {
  using E = TransferCase::Expect;
  const std::string text = replaced(c.text, "{url}", url);
  const bool wantsBody = c.expect == E::bodyHas || c.expect == E::bodyIs || c.expect == E::bodySize;
  if (wantsBody && !r.ok) return "failed with \"" + r.failure + "\"";
  if (!wantsBody && r.ok) {
    return "succeeded with a body of " + std::to_string(r.body.size()) + " bytes";
  }
  // A failure passes on its description alone, even where the server sent a page.
  if (!r.ok && !r.body.empty()) return "failed with a body of " + std::to_string(r.body.size());
  switch (c.expect) {
    case E::bodyHas:
      if (r.body.find(text) == std::string::npos) {
        return "the body lacks \"" + text + "\": " + r.body.substr(0, 200);
      }
      break;
    case E::bodyIs:
      if (r.body != text) return "the body is \"" + r.body.substr(0, 200) + "\"";
      break;
    case E::bodySize:
      if (r.body.size() != c.size)
        return "the body has " + std::to_string(r.body.size()) + " bytes";
      break;
    case E::failureIs:
      if (r.failure != text) return "the description is \"" + r.failure + "\"";
      break;
    case E::failureHas:
      if (r.failure.find(text) == std::string::npos) {
        return "the description lacks \"" + text + "\": \"" + r.failure + "\"";
      }
      break;
    case E::anyFailure:
      if (r.failure.empty()) return "the failure has no description";
      break;
  }
  return "";
}

inline std::vector<TransferCase> transferCases() {
  using E = TransferCase::Expect;
  using std::chrono::milliseconds;
  const std::string feed = "{sim}/quellam/marketwatch?app=kovap&cur=USD";
  return {
      {"the configuration document", "", "{sim}/quellam/mwconfig.xml", E::bodyHas, "<MWURL>"},
      {"the feed", "", feed, E::bodyHas, "#"},
      // A status of 400 or above is a failure named after the status line,
      // whatever the body; an error page sent with 200 is a body like any other.
      {"an error page sent with 200", "fault?doc=feed&kind=html", feed, E::bodyHas, "<html>"},
      {"an empty body", "fault?doc=feed&kind=empty", feed, E::bodyIs, ""},
      {"500 with a plain-text body", "fault?doc=feed&kind=status500", feed, E::failureIs,
       "HTTP 500 Internal Server Error"},
      {"503 with a plain-text body", "fault?doc=feed&kind=status503", feed, E::failureIs,
       "HTTP 503 Service Unavailable"},
      {"503 with an HTML page", "fault?doc=feed&kind=status503-html", feed, E::failureIs,
       "HTTP 503 Service Unavailable"},
      // Bodies are bytes: NULs and bytes that are no text come through whole.
      {"4096 random bytes, NUL among them", "fault?doc=message&kind=garbage",
       "{sim}/quellam/message.txt", E::bodySize, "", 4096},
      {"a body just under the 8 MiB limit", "fault?doc=message&kind=huge",
       "{sim}/quellam/message.txt", E::bodySize, "", 8'000'000},
      {"a body over the 8 MiB limit", "fault?doc=message&kind=oversized",
       "{sim}/quellam/message.txt", E::failureIs,
       "The response from {url} is larger than 8192 KiB"},
      {"a server slower than the time-out", "fault?doc=version&kind=delay=3000",
       "{sim}/quellam/version.txt", E::failureHas, "timed out", 0, milliseconds(300)},
      {"a server a little slow, within the time-out", "fault?doc=feed&kind=delay=300", feed,
       E::bodyHas, "#", 0, milliseconds(3000)},
      {"a connection closed without an answer", "fault?doc=feed&kind=drop", feed, E::anyFailure,
       ""},
      {"a connection closed halfway through the body", "fault?doc=feed&kind=reset", feed,
       E::anyFailure, ""},
      {"a redirect back to itself, for ever", "fault?doc=version&kind=redirect-loop",
       "{sim}/quellam/version.txt", E::failureIs, "Maximum (5) redirects followed"},
      // A redirect without a scheme keeps the scheme and goes to the host it
      // names, as in a browser.
      {"a protocol-relative redirect", "fault?doc=message&kind=redirect-protocol-relative",
       "{sim}/quellam/message.txt", E::bodyHas, "$$"},
      // No encoding is asked for; a body that comes encoded anyway is no text.
      {"a gzip body sent unasked", "fault?doc=version&kind=gzip", "{sim}/quellam/version.txt",
       E::failureIs, "The response from {url} is encoded as \"gzip\", which was not asked for"},
      // A Content-Length that is no number of bytes is refused; each binding
      // says so in its own words (libcurl's: "Invalid Content-Length", or a
      // body too large for a length beyond 64 bits).
      {"a negative Content-Length", "fault?doc=version&kind=content-length=-5",
       "{sim}/quellam/version.txt", E::anyFailure, ""},
      {"a Content-Length of 20 digits",
       "fault?doc=version&kind=content-length=12345678901234567890", "{sim}/quellam/version.txt",
       E::anyFailure, ""},
      {"headers just under the 64 KiB limit", "fault?doc=version&kind=big-headers=60",
       "{sim}/quellam/version.txt", E::bodyHas, "$$"},
      {"headers over the 64 KiB limit", "fault?doc=version&kind=big-headers=300",
       "{sim}/quellam/version.txt", E::failureIs,
       "The headers of the response from {url} are larger than 64 KiB"},
      {"a port nothing listens on", "", "{closed}/quellam/mwconfig.xml", E::failureHas, "onnect"},
      {"an address that is neither http nor https", "", "file:///etc/passwd", E::failureHas,
       "\"file\" not supported"},
  };
}

}  // namespace mw::test
