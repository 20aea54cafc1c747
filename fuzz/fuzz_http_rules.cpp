// The rules both transfer bindings hold a server's answer to: the input holds
// a Location and a response's head, each its own part (see fuzz_support.h).
// The Location is made an address and followed from a fixed address; the
// head is read whole and line by line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/address_resolution.h"
#include "platform/redirects.h"
#include "platform/response_head.h"

namespace {

bool hasDotSegment(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment == "." || segment == "..") return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

void checkLocation(const std::string& location) {
  const std::string encoded = mw::encodedReference(location);
  for (const char c : encoded) {
    const auto byte = static_cast<unsigned char>(c);
    MW_FUZZ_REQUIRE(byte > 0x20 && byte < 0x7F, encoded);
    MW_FUZZ_REQUIRE(std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos, encoded);
  }
  // Encoded once: a second pass changes nothing.
  MW_FUZZ_REQUIRE(mw::encodedReference(encoded) == encoded, encoded);

  const std::string base = "http://127.0.0.1:8750/quellam/version.txt?a=1";
  const std::string target = mw::resolvedReference(base, encoded);
  const mw::AddressParts parts = mw::splitAddress(target);
  MW_FUZZ_REQUIRE(parts.scheme.has_value(), target);
  // No "." or ".." segment is left.
  MW_FUZZ_REQUIRE(!hasDotSegment(parts.path), target);
  MW_FUZZ_REQUIRE(mw::joinedAddress(parts) == target, target);
  // A resolved address resolves to itself.
  MW_FUZZ_REQUIRE(mw::resolvedReference(base, target) == target, target);

  for (const int followed : {0, mw::HttpTransfer::kMaxRedirects}) {
    const mw::RedirectStep step = mw::nextRedirect(base, location, followed);
    if (followed >= mw::HttpTransfer::kMaxRedirects) {
      MW_FUZZ_REQUIRE(step.failure == "Maximum (5) redirects followed", step.failure);
      continue;
    }
    MW_FUZZ_REQUIRE(step.target.find('#') == std::string::npos, step.target);
    if (step.failure.empty()) {
      MW_FUZZ_REQUIRE(mw::schemeFailure(step.target).empty(), step.target);
      MW_FUZZ_REQUIRE(!mw::splitAddress(step.target).authority.value_or("").empty(), step.target);
    }
  }
}

void checkHead(const std::string& head) {
  const std::string url = "http://h/x";
  const std::string whole = mw::ResponseHeadCheck(url).head(head);
  MW_FUZZ_REQUIRE(whole.empty() || whole.starts_with("The response from " + url + " has "), whole);
  // Read a line at a time, the head fails at the same line with the same words.
  mw::ResponseHeadCheck lines(url);
  std::string first;
  std::string_view rest = head;
  while (!rest.empty() && first.empty()) {
    const std::size_t end = rest.find("\r\n");
    first = lines.line(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  MW_FUZZ_REQUIRE(first == whole, first + " / " + whole);

  const std::string_view line = std::string_view(head).substr(0, head.find("\r\n"));
  if (const auto status = mw::statusCodeOf(line)) {
    MW_FUZZ_REQUIRE(*status >= 100 && *status <= 599, line);
    MW_FUZZ_REQUIRE(line.starts_with("HTTP/"), line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = mw::fuzz::parts(mw::fuzz::asText(data, size));
  checkLocation(parts.at(0));
  if (parts.size() > 1) checkHead(parts[1]);
  return 0;
}
