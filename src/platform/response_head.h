#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http_transfer.h"

namespace mw {

// What both bindings hold the head of a response to (its status line and
// header lines), so that a server's malformed answer fails the same way,
// and with the same words, whichever library read it. Lines are given
// without their line end.
namespace response_head_detail {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A character of a header's name (a token, RFC 9110 section 5.6.2).
inline bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace response_head_detail

// The status code of "HTTP/1.1 200 OK", "HTTP/1.1 200" or "HTTP/2 200": a
// version, then three digits from 100 to 599, then nothing or a blank and
// a reason phrase; nothing for any other line.
inline std::optional<int> statusCodeOf(std::string_view line) {
  using response_head_detail::isDigit;
  if (!line.starts_with("HTTP/")) return std::nullopt;
  line.remove_prefix(5);
  if (line.empty() || !isDigit(line.front())) return std::nullopt;
  line.remove_prefix(1);
  if (line.size() >= 2 && line[0] == '.' && isDigit(line[1])) line.remove_prefix(2);
  if (line.size() < 4 || line[0] != ' ') return std::nullopt;
  const std::string_view code = line.substr(1, 3);
  for (const char c : code) {
    if (!isDigit(c)) return std::nullopt;
  }
  if (line.size() > 4 && line[4] != ' ') return std::nullopt;
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  const int status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  if (status < 100 || status > 599) return std::nullopt;
  return status;
}

// Reads a response's head a line at a time, interim (1xx) answers
// included, and says what is wrong with it.
class ResponseHeadCheck {
 public:
  explicit ResponseHeadCheck(std::string url) : url_(std::move(url)) {}

  // The next line of the head; "" while all is well, else the failure.
  std::string line(std::string_view text) {
    using namespace response_head_detail;
    // Trailers of a chunked body come after the final head: not this check's.
    if (headDone_) return "";
    if (expectStatus_) {
      const std::optional<int> status = statusCodeOf(text);
      if (!status) return failure(kInvalidStatus);
      expectStatus_ = false;
      interim_ = *status < 200;
      contentLength_.reset();
      return "";
    }
    if (text.empty()) {  // the end of this answer's head; an interim one has another after it
      expectStatus_ = interim_;
      headDone_ = !interim_;
      return "";
    }
    if (text.find('\0') != std::string_view::npos) return failure(kMalformedLine);
    // A line folded onto the one before (obsolete, but allowed to arrive).
    if (text.front() == ' ' || text.front() == '\t') return "";
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      return failure(kMalformedLine);
    }
    for (const char c : text.substr(0, colon)) {
      if (!isNameChar(c)) return failure(kMalformedLine);
    }
    if (equalsLowered(text.substr(0, colon), "content-length")) {
      const std::string_view value = trimmed(text.substr(colon + 1));
      if (contentLength_ && *contentLength_ != value) {
        return failure("has conflicting Content-Length headers");
      }
      contentLength_ = std::string(value);
    }
    return "";
  }

  // True while the next line must be a status line: before the first, and
  // after an interim answer's head.
  bool expectsStatusLine() const { return expectStatus_; }

  // The head of a response read whole (lines ended by CR LF), as far as it
  // goes; "" when all is well, else the failure.
  std::string head(std::string_view text) {
    while (!text.empty()) {
      const std::size_t end = text.find("\r\n");
      std::string why = line(text.substr(0, end));
      if (!why.empty() || end == std::string_view::npos) return why;
      text.remove_prefix(end + 2);
    }
    return "";
  }

  // What a library that refuses the line itself, before the binding sees
  // it, is reported as: a status line that is none, or a header line.
  static std::string refused(const std::string& url, bool statusLine) {
    return ResponseHeadCheck(url).failure(statusLine ? kInvalidStatus : kMalformedLine);
  }

  static std::string headersTooLarge(const std::string& url) {
    return "The headers of the response from " + url + " are larger than " +
           std::to_string(HttpTransfer::kMaxHeaderBytes / 1024) + " KiB";
  }

 private:
  static constexpr std::string_view kInvalidStatus = "has an invalid status line";
  // No colon, a name that is no token, a NUL.
  static constexpr std::string_view kMalformedLine = "has a malformed header line";

  static bool equalsLowered(std::string_view text, std::string_view lowered) {
    if (text.size() != lowered.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != lowered[i]) return false;
    }
    return true;
  }
  std::string failure(std::string_view what) const {
    return "The response from " + url_ + " " + std::string(what);
  }

  std::string url_;
  bool expectStatus_ = true;
  bool interim_ = false;
  bool headDone_ = false;
  std::optional<std::string> contentLength_;
};

}  // namespace mw
