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
  html,        // 200 with an error page whose opening tag is plain "<html>"
  htmlAttr,    // 200 with an error page whose opening tag carries attributes
  empty,       // 200 with an empty body
  status500,   // 500 with a short plain-text body
  noSections,  // feed: the rows only, no "#"
  oneSection,  // feed: rows "#" footer, no time
  emptyRows,   // feed: section 0 empty
  delay,       // the normal answer, late
  drop,        // the connection is closed without any answer
  oversized,   // 200 with a 9 MiB body
};

struct Fault {
  FaultKind kind = FaultKind::none;
  std::chrono::milliseconds delay{0};
};

std::optional<Doc> parseDoc(std::string_view text);

// "html", "delay=250", ...; nothing when the text names no fault or when the
// fault cannot apply to the document (the feed's section faults).
std::optional<Fault> parseFault(std::string_view text, Doc doc);

}  // namespace sim
