#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The documents that a fault can be switched on for.
enum class Doc { config, feed, message, version };

enum class FaultKind {
  none,
  html,            // 200 with an error page whose opening tag is plain "<html>"
  htmlAttr,        // 200 with an error page whose opening tag carries attributes
  empty,           // 200 with an empty body
  status500,       // 500 with a short plain-text body
  noSections,      // feed: the rows only, no "#"
  oneSection,      // feed: rows "#" footer, no time
  emptyRows,       // feed: section 0 empty
  delay,           // the normal answer, late
  drop,            // the connection is closed without any answer
  oversized,       // 200 with a 9 MiB body
  reset,           // 200, the headers and half the body, then the connection is closed
  stall,           // not a byte until the fault is cleared (or 30 s), then the connection is closed
  status503,       // 503 with a short plain-text body
  status503Html,   // 503 with an HTML error page
  redirectLoop,    // 302 back to the same address, for ever
  garbage,         // 200 with random bytes, NUL included
  missingElement,  // config: the named element left out
  malformedElement,  // config: the named element's text is not a value at all
  notWellFormed,     // config: every element, but the root's end tag does not match
};

struct Fault {
  FaultKind kind = FaultKind::none;
  std::chrono::milliseconds delay{0};
  std::string element;  // for the two element faults of the configuration
};

std::optional<Doc> parseDoc(std::string_view text);

// "html", "delay=250", "missing:MWURL", ...; nothing when the text names no
// fault or when the fault cannot apply to the document (the feed's section
// faults, the configuration's element faults).
std::optional<Fault> parseFault(std::string_view text, Doc doc);

}  // namespace sim
