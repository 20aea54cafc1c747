// The user's proxy settings through InternetAccess: the input holds the two
// values as "ProxyEnable=<text>" and "ProxyServer=<text>", each its own part
// (see fuzz_support.h); a value that is not given is absent. Both texts go
// through IsProxyExist, GetProxyIP, GetProxyPort and the access preamble of
// a feed fetch.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/internet_access.h"
#include "fakes/fake_services.h"
#include "fakes/log_capture.h"
#include "fuzz_support.h"
#include "platform/failure.h"
#include "ticker/quote_feed.h"

namespace {

std::optional<bool> expectedProxyEnabled(const std::optional<std::string>& enable) {
  if (!enable) return false;
  std::string_view t = *enable;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty() || std::string_view("+-.0123456789").find(t.front()) == std::string_view::npos) {
    return false;
  }
  // The C reading agrees with the program's number rule except on hexadecimal
  // numbers, infinities and NaNs; those are left to the unit tests.
  if (t.find_first_of("xXiInN") != std::string_view::npos) return std::nullopt;
  const std::string text(t);
  errno = 0;
  const double v = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE) return false;  // out of range: no proxy
  return v != 0.0;
}

// The pieces of the server text at ":"; none for an empty text.
std::vector<std::string> serverPieces(const std::string& server) {
  // Colons cut the value, except inside a bracketed IPv6 host: from a "[" to
  // the next "]", when there is one.
  std::vector<std::string> out;
  if (server.empty()) return out;
  std::string piece;
  std::size_t closing = std::string::npos;  // the "]" that ends the bracket we are in
  for (std::size_t at = 0; at < server.size(); ++at) {
    const char c = server[at];
    if (closing != std::string::npos && at > closing) closing = std::string::npos;
    if (closing == std::string::npos && c == '[') closing = server.find(']', at);
    if (c == ':' && closing == std::string::npos) {
      out.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  out.push_back(piece);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<std::string> enable;
  std::optional<std::string> server;
  for (const std::string& part : mw::fuzz::parts(mw::fuzz::asText(data, size))) {
    if (mw::fuzz::startsWith(part, "ProxyEnable=")) enable = part.substr(12);
    if (mw::fuzz::startsWith(part, "ProxyServer=")) server = part.substr(12);
  }

  mw::test::FakeInternetSettings settings;
  if (enable) settings.values["ProxyEnable"] = *enable;
  if (server) settings.values["ProxyServer"] = *server;
  mw::test::FakeHttp http;
  const std::unique_ptr<mw::HttpTransfer> transfer =
      http.createTransfer(mw::HttpTransfer::kDocumentTimeout);
  http.answerAll(std::string("USDINR 26DEC2026|83.2525|0.0125|+#1|2|3|4#10:00:00"));
  transfer->setProxy("old.proxy.example:8080");
  mw::InternetAccess access(settings, *transfer);

  const bool enabled = access.IsProxyExist();
  if (const std::optional<bool> expected = expectedProxyEnabled(enable)) {
    MW_FUZZ_REQUIRE(enabled == *expected, enable.value_or("(absent)"));
  }

  // Host and port: the first two pieces, unchanged; a missing one fails.
  const std::vector<std::string> pieces =
      server ? serverPieces(*server) : std::vector<std::string>();
  const std::string* expectedPiece[] = {pieces.size() > 0 ? &pieces[0] : nullptr,
                                        pieces.size() > 1 ? &pieces[1] : nullptr};
  for (int which = 0; which < 2; ++which) {
    std::optional<std::string> got;
    try {
      got = which == 0 ? access.GetProxyIP() : access.GetProxyPort();
    } catch (const mw::Failure&) {
    }
    if (!server) {
      MW_FUZZ_REQUIRE(got && got->empty(), "no server value: empty text");
    } else if (expectedPiece[which] == nullptr) {
      MW_FUZZ_REQUIRE(!got, *server);
    } else {
      MW_FUZZ_REQUIRE(got && *got == *expectedPiece[which], *server);
    }
  }

  // The preamble of a feed fetch: a failure is logged under the fetcher's name.
  mw::test::LogCapture logs;
  mw::QuoteSnapshot snapshot;
  mw::QuoteFeed feed(access, snapshot, logs.report);
  bool fetched = false;
  int completions = 0;
  feed.GetConnectionStatus("http://127.0.0.1:8750/quellam/marketwatch?app=kovap", "USD",
                           [&](bool f) {
                             fetched = f;
                             ++completions;
                           });
  MW_FUZZ_REQUIRE(completions == 1, "one completion");
  const std::size_t lines = mw::fuzz::requireReportLines(mw::test::dayLogText(logs.fs, logs.folder),
                                                         {"GetConnectionStatus"});
  const bool preambleFails = enabled && server && pieces.size() < 2;
  MW_FUZZ_REQUIRE(fetched == !preambleFails && lines == (preambleFails ? 1u : 0u),
                  server.value_or("(absent)"));
  MW_FUZZ_REQUIRE(http.requests.size() == (preambleFails ? 0u : 1u), "one fetch");
  if (!preambleFails) {
    const mw::test::FakeHttp::Request& r = http.requests[0];
    if (enabled) {
      const std::string expected = server ? pieces[0] + ":" + pieces[1] : std::string(":");
      MW_FUZZ_REQUIRE(r.accessType == mw::HttpTransfer::kNamedProxy && r.proxy == expected,
                      r.proxy);
    } else {
      // Direct, and the proxy text of an earlier fetch stays as it was.
      MW_FUZZ_REQUIRE(
          r.accessType == mw::HttpTransfer::kDirect && r.proxy == "old.proxy.example:8080",
          r.proxy);
    }
  }
  return 0;
}
