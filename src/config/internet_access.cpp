#include "config/internet_access.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/failure.h"
#include "support/text.h"

namespace mw {

double leadingNumber(const std::string& text) {
  const std::string t = trimSpaces(text);
  const std::size_t length = numberPrefixLength(t);
  if (length == 0) return 0.0;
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
    return false;
  }
}

std::string InternetAccess::proxyPiece(std::size_t piece) {
  const std::optional<std::string> server = settings_.ReadValue(InternetSettings::kProxyServer);
  if (!server) return {};
  const std::vector<std::string> pieces = splitText(*server, ":");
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
