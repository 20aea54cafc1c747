/*
 * Decides before each fetch whether it goes through the user's proxy, then starts it on the shared
 * transfer. OpenURL asks IsProxyExist first and cuts the server value into host and port only on a
 * yes. The transfer outlives the call, so both branches set its access type rather than rely on
 * the last fetch's.
 */
#include "config/internet_access.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "support/text.h"

namespace mw {

double leadingNumber(const std::string& text) {
  const std::string t = trimSpaces(text);
  const std::size_t length = numberPrefixLength(t);
  if (length == 0) return 0.0;
  // strtod sets errno on overflow but does not clear it on success, so a stale ERANGE would reject
  // a good number.
  errno = 0;
  const double v = std::strtod(t.substr(0, length).c_str(), nullptr);
  if (errno == ERANGE || !std::isfinite(v)) throw Failure("Overflow");
  return v;
}

bool InternetAccess::IsProxyExist() noexcept {
  try {
    const std::optional<std::string> enable = settings_.ReadValue(InternetSettings::kProxyEnable);
    if (!enable) return false;
    return leadingNumber(*enable) != 0.0;
  } catch (...) {
    // An enable value too large for a double, such as "1e999", raises in leadingNumber and so
    // counts as no proxy.
    return false;
  }
}

namespace {

// The server value cut at its colons, except those inside a bracketed IPv6
// address ("[::1]:3128" is a host and a port). A "[" without its "]" is an
// ordinary character, as it was before addresses in brackets were read.
std::vector<std::string> serverPieces(const std::string& server) {
  if (server.find('[') == std::string::npos) return splitText(server, ":");
  std::vector<std::string> pieces(1);
  for (std::size_t at = 0; at < server.size(); ++at) {
    if (server[at] == '[') {
      if (const std::size_t close = server.find(']', at); close != std::string::npos) {
        pieces.back().append(server, at, close + 1 - at);
        // The loop's own increment then steps past the "]", so "[::1]:3128" gives "[::1]" and
        // "3128".
        at = close;
        continue;
      }
    }
    if (server[at] == ':') {
      pieces.emplace_back();
    } else {
      pieces.back() += server[at];
    }
  }
  return pieces;
}

}  // namespace

std::string InternetAccess::proxyPiece(std::size_t piece) {
  const std::optional<std::string> server = settings_.ReadValue(InternetSettings::kProxyServer);
  if (!server) return {};
  const std::vector<std::string> pieces = serverPieces(*server);
  if (piece >= pieces.size()) {
    throw Failure("The proxy server setting \"" + *server + "\" has no " +
                  (piece == 0 ? "host" : "port"));
  }
  return pieces[piece];
}

std::string InternetAccess::GetProxyIP() { return proxyPiece(0); }

std::string InternetAccess::GetProxyPort() { return proxyPiece(1); }

void InternetAccess::OpenURL(const std::string& url, HttpTransfer::Completion done) {
  if (IsProxyExist()) {
    // Both pieces are read before the transfer is touched: a value such as "[::1]", which has no
    // port, raises with the transfer unchanged.
    const std::string host = GetProxyIP();
    const std::string port = GetProxyPort();
    transfer_.setProxy(host + ":" + port);
    transfer_.setAccessType(HttpTransfer::kNamedProxy);
  } else {
    transfer_.setAccessType(HttpTransfer::kDirect);
  }
  transfer_.OpenURL(url, std::move(done));
}

void InternetAccess::cancel() noexcept { transfer_.cancel(); }

}  // namespace mw
