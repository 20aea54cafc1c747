#pragma once

#include <string>
#include <string_view>

#include "platform/address_resolution.h"
#include "platform/http_transfer.h"
#include "platform/shell.h"

namespace mw {

// The statuses whose Location both bindings follow: the redirects proper,
// and 300 where the server names its choice. 305 asks for a proxy of the
// server's choosing, which no client should take from a server; 304 has
// nothing to follow.
inline bool isFollowedRedirect(long status) {
  return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 ||
         status == 308;
}

// Why an address cannot be fetched for its scheme; "" when it can.
inline std::string schemeFailure(std::string_view url) {
  const std::string scheme = addressScheme(std::string(url));
  if (scheme == "http" || scheme == "https") return "";
  if (scheme.empty()) return "The address " + std::string(url) + " names no protocol";
  return "Protocol \"" + scheme + "\" not supported";
}

// Where a redirect leads, or why it is not followed.
struct RedirectStep {
  std::string target;   // the address to fetch next, without a fragment
  std::string failure;  // when not ""
};

// The next step of a fetch at `from` whose answer redirects to `location`
// (the header's value as the server sent it), after `followed` redirects:
// the reference resolved against the address it came from; an empty one
// leads back to that address.
inline RedirectStep nextRedirect(const std::string& from, std::string_view location, int followed) {
  if (followed >= HttpTransfer::kMaxRedirects) {
    return {"", "Maximum (" + std::to_string(HttpTransfer::kMaxRedirects) + ") redirects followed"};
  }
  AddressParts target = splitAddress(resolvedReference(from, encodedReference(location)));
  target.fragment.reset();  // never sent
  RedirectStep step{joinedAddress(target), ""};
  step.failure = schemeFailure(step.target);
  if (step.failure.empty() && target.authority.value_or("").empty()) {
    step.failure = "The redirect from " + from + " to " + step.target + " names no server";
  }
  return step;
}

}  // namespace mw
