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
  std::string text{};
  std::size_t size = 0;
  // 0: the transfer's own time-out.
  std::chrono::milliseconds timeout{0};
  // The path and query of the last request the simulator received, where
  // the case is about which address is fetched (a redirect's target); ""
  // for no check.
  std::string requested{};
  // Why WinHTTP under Wine decides the case otherwise before the binding
  // sees the answer, so that the case is left to Windows itself
  // (docs/windows.md); "" where Wine behaves as Windows does.
  std::string wineDiffers{};
};

inline std::string replaced(std::string text, const std::string& token, const std::string& by) {
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + by.size())) {
    text.replace(at, token.size(), by);
  }
  return text;
}

// "" when the simulator's request log (its /control/requests answer) ends
// with the request the case expects, else what differs.
inline std::string requestMismatch(const TransferCase& c, const std::string& log) {
  if (c.requested.empty()) return "";
  std::string last = log;
  if (last.ends_with('\n')) last.pop_back();
  last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
  const std::string wanted = "GET " + c.requested;
  return last == wanted ? "" : "the last request is \"" + last + "\", not \"" + wanted + "\"";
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
  const std::string version = "{sim}/quellam/version.txt";
  const std::string kWineEndsChunks =
      "Wine's WinHTTP ends a chunked body quietly where the connection closes or a chunk size is "
      "no number, before the binding could tell";
  const std::string kWineCutsLongLines =
      "Wine's WinHTTP cuts a long header line short and drops the rest, whatever the limit set, "
      "before the binding reads it";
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

      // A redirect's Location is resolved against the address that gave it
      // (RFC 3986, section 5) and made an address once: what may not stand
      // in one is percent-encoded, non-ASCII as its UTF-8 bytes, and an
      // escape already made is kept. The simulator redirects once; a target
      // that is the same document gets its normal answer.
      {.name = "a redirect up a level",
       .setup = "fault?doc=version&kind=redirect=302:../pages/ok",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/ok.",
       .requested = "/pages/ok"},
      {.name = "a redirect above the root stays at the root",
       .setup = "fault?doc=version&kind=redirect=302:../../../pages/./ok",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/ok.",
       .requested = "/pages/ok"},
      {.name = "a redirect to a query alone keeps the path",
       .setup = "fault?doc=version&kind=redirect=302:%3Fx%3D1",
       .address = version,
       .expect = E::bodyHas,
       .text = "$$",
       .requested = "/quellam/version.txt?x=1"},
      {.name = "an empty redirect leads back to the same address",
       .setup = "fault?doc=version&kind=redirect=302:",
       .address = version + "?y=2",
       .expect = E::bodyHas,
       .text = "$$",
       .requested = "/quellam/version.txt?y=2"},
      {.name = "a redirect to http:ok names no server",
       .setup = "fault?doc=version&kind=redirect=302:http:ok",
       .address = version,
       .expect = E::failureIs,
       .text = "The redirect from {url} to http:ok names no server",
       .requested = "/quellam/version.txt"},
      {.name = "a redirect with a tab inside",
       .setup = "fault?doc=version&kind=redirect=302:/pages/a%09b",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/a\tb.",
       .requested = "/pages/a%09b"},
      {.name = "a redirect to UTF-8 is encoded once",
       .setup = "fault?doc=version&kind=redirect=302:/pages/ok/%C3%A9",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/ok/",
       .requested = "/pages/ok/%C3%A9"},
      {.name = "a redirect already encoded stays as it is",
       .setup = "fault?doc=version&kind=redirect=302:/pages/ok/%25C3%25A9",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/ok/",
       .requested = "/pages/ok/%C3%A9"},
      {.name = "a redirect's fragment is not sent",
       .setup = "fault?doc=version&kind=redirect=302:/pages/ok%23part",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/ok.",
       .requested = "/pages/ok"},
      {.name = "a redirect to another scheme",
       .setup = "fault?doc=version&kind=redirect=302:ftp://127.0.0.1/x",
       .address = version,
       .expect = E::failureIs,
       .text = "Protocol \"ftp\" not supported",
       .requested = "/quellam/version.txt"},
      // The statuses followed are the same for both bindings.
      {.name = "300 with a Location is followed",
       .setup = "fault?doc=version&kind=redirect=300:/pages/chosen",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/chosen.",
       .requested = "/pages/chosen"},
      {.name = "301 is followed",
       .setup = "fault?doc=version&kind=redirect=301:/pages/moved",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/moved.",
       .requested = "/pages/moved"},
      {.name = "303 is followed",
       .setup = "fault?doc=version&kind=redirect=303:/pages/other",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/other.",
       .requested = "/pages/other"},
      {.name = "307 is followed",
       .setup = "fault?doc=version&kind=redirect=307:/pages/temporary",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/temporary.",
       .requested = "/pages/temporary"},
      {.name = "308 is followed",
       .setup = "fault?doc=version&kind=redirect=308:/pages/permanent",
       .address = version,
       .expect = E::bodyHas,
       .text = "the page /pages/permanent.",
       .requested = "/pages/permanent"},
      // 305 would send the client through a proxy of the server's choosing.
      {.name = "305 is not followed",
       .setup = "fault?doc=version&kind=redirect=305:/pages/proxy",
       .address = version,
       .expect = E::bodyIs,
       .text = "Moved\n",
       .requested = "/quellam/version.txt"},

      // A body is complete when its framing says so: a chunked one ends with
      // its last, empty chunk, and a chunk's size is a hexadecimal number.
      {"a chunked body whole", "fault?doc=version&kind=raw=chunked", version, E::bodyHas, "$$"},
      {"a chunked body with a trailer", "fault?doc=version&kind=raw=chunk-trailer", version,
       E::bodyHas, "$$"},
      {.name = "a chunked body cut inside a chunk",
       .setup = "fault?doc=version&kind=raw=chunk-cut",
       .address = version,
       .expect = E::anyFailure,
       .wineDiffers = kWineEndsChunks},
      {.name = "a chunked body without its last chunk",
       .setup = "fault?doc=version&kind=raw=chunk-no-end",
       .address = version,
       .expect = E::anyFailure,
       .wineDiffers = kWineEndsChunks},
      {.name = "a chunk size of zz",
       .setup = "fault?doc=version&kind=raw=chunk-size-zz",
       .address = version,
       .expect = E::anyFailure,
       .wineDiffers = kWineEndsChunks},
      {"a chunk size beyond 64 bits", "fault?doc=version&kind=raw=chunk-size-huge", version,
       E::anyFailure, ""},

      // The head of an answer: what servers send is taken, what is malformed
      // fails with the same words from both bindings.
      {.name = "a status line without a reason phrase",
       .setup = "fault?doc=version&kind=raw=no-reason",
       .address = version,
       .expect = E::bodyHas,
       .text = "$$",
       .wineDiffers = "Wine's WinHTTP refuses a status line without a reason phrase"},
      {.name = "100 Continue before the answer",
       .setup = "fault?doc=version&kind=raw=continue",
       .address = version,
       .expect = E::bodyHas,
       .text = "$$",
       .wineDiffers = "Wine's WinHTTP refuses an interim 100 answer before the final one"},
      // WinHTTP may refuse a status line itself, and adds its error's number.
      {"a status that is no number", "fault?doc=version&kind=raw=status-abc", version,
       E::failureHas, "The response from {url} has an invalid status line"},
      {"a status below 100", "fault?doc=version&kind=raw=status-099", version, E::failureHas,
       "The response from {url} has an invalid status line"},
      {"a header line without a colon", "fault?doc=version&kind=raw=no-colon", version,
       E::failureIs, "The response from {url} has a malformed header line"},
      {.name = "a NUL in a header line",
       .setup = "fault?doc=version&kind=raw=nul-in-header",
       .address = version,
       .expect = E::failureIs,
       .text = "The response from {url} has a malformed header line",
       .wineDiffers =
           "Wine's WinHTTP cuts the header's value at the NUL before the binding reads it"},
      {"two Content-Length headers that differ", "fault?doc=version&kind=raw=two-lengths", version,
       E::failureIs, "The response from {url} has conflicting Content-Length headers"},
      {"two Content-Length headers that agree", "fault?doc=version&kind=raw=two-equal-lengths",
       version, E::bodyHas, "$$"},
      // The 64 KiB limit holds for one long line as for many short ones.
      {.name = "one header line of 65 KiB",
       .setup = "fault?doc=version&kind=long-header=65",
       .address = version,
       .expect = E::failureIs,
       .text = "The headers of the response from {url} are larger than 64 KiB",
       .wineDiffers = kWineCutsLongLines},
      {.name = "one header line of 200 KiB",
       .setup = "fault?doc=version&kind=long-header=200",
       .address = version,
       .expect = E::failureIs,
       .text = "The headers of the response from {url} are larger than 64 KiB",
       .wineDiffers = kWineCutsLongLines},
      {.name = "one header line of 4 MiB",
       .setup = "fault?doc=version&kind=long-header=4096",
       .address = version,
       .expect = E::failureIs,
       .text = "The headers of the response from {url} are larger than 64 KiB",
       .wineDiffers = kWineCutsLongLines},

      {"a port nothing listens on", "", "{closed}/quellam/mwconfig.xml", E::failureHas, "onnect"},
      {"an address that is neither http nor https", "", "file:///etc/passwd", E::failureHas,
       "\"file\" not supported"},
  };
}

}  // namespace mw::test
