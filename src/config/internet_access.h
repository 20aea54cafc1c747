#pragma once

#include <string>

#include "platform/http_transfer.h"
#include "platform/internet_settings.h"

namespace mw {

// Chooses direct access or the user's proxy before every fetch, from the
// settings as they are at that moment.
class InternetAccess {
 public:
  InternetAccess(InternetSettings& settings, HttpTransfer& transfer)
      : settings_(settings), transfer_(transfer) {}

  // True when the user's settings enable a proxy. Never raises.
  bool IsProxyExist() noexcept;
  // The proxy's host and port, cut at the colons outside a bracketed IPv6
  // address; empty when the server value cannot be read. Raise when the
  // value has no such piece.
  std::string GetProxyIP();
  std::string GetProxyPort();

  // The access preamble, then the fetch, which completes into `done`.
  // Raises what the preamble or the start of the transfer raises.
  void OpenURL(const std::string& url, HttpTransfer::Completion done);
  // Drops the fetch in flight: its completion never runs.
  void cancel() noexcept;

 private:
  std::string proxyPiece(std::size_t piece);

  InternetSettings& settings_;
  HttpTransfer& transfer_;
};

// The number a text begins with after its spaces are removed: a sign, digits,
// one decimal point and an exponent; 0 when it does not begin with one.
double leadingNumber(const std::string& text);

}  // namespace mw
