#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Answers that cpp-httplib will not write (a body cut inside its chunked
// framing, a malformed status or header line, conflicting lengths), as the
// bytes that go on the socket before the connection ends. Each wraps the
// document's normal body.
std::optional<std::string> rawAnswer(std::string_view name, const std::string& body);

// One line per answer: its name and what it sends.
std::vector<std::pair<std::string_view, std::string_view>> rawAnswerNames();

// A redirect whose Location is written exactly as given, bytes the library
// would refuse or normalise (a tab, UTF-8, nothing at all) included.
std::string rawRedirect(int status, const std::string& location);

// The normal body after one header line of that many KiB (name, value and
// line end), which no library's header table would take in one piece.
std::string rawLongHeader(std::size_t kibibytes, const std::string& body);

}  // namespace sim
