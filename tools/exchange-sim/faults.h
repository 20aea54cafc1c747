#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The documents that a fault can be switched on for.
enum class Doc { config, feed, message, version };

// What a switched-on fault does to a document's answer: see faultKindHelp() (and
// --help), which describes each kind from the same table the parser reads.
enum class FaultKind {
  none,
  html,
  htmlAttr,
  empty,
  status500,
  noSections,
  oneSection,
  emptyRows,
  delay,
  drop,
  oversized,
  reset,
  stall,
  status503,
  status503Html,
  status503Reason,
  redirectLoop,
  garbage,
  missingElement,
  malformedElement,
  notWellFormed,
  manyElements,
  huge,
  hugeField,
  manyRows,
  holdBody,
  late503,
  gzip,
  contentLength,
  bigHeaders,
  redirectProtocolRelative,
  raw,
  redirect,
  longHeader,
};

struct Fault {
  FaultKind kind = FaultKind::none;
  std::chrono::milliseconds delay{0};
  std::string element;  // for the two element faults of the configuration
  // The Content-Length header as written; the raw answer's name; the
  // redirect's Location.
  std::string text;
  std::size_t kibibytes = 0;  // of extra header lines, or of the one long line
  int status = 0;             // of the redirect
};

std::optional<Doc> parseDoc(std::string_view text);

// "html", "delay=250", "missing:MWURL", ...; nothing when the text names no
// fault or when the fault cannot apply to the document (the feed's section
// faults, the configuration's element faults).
std::optional<Fault> parseFault(std::string_view text, Doc doc);

// Every kind as it is written ("html", "delay=MS", "missing:ELEMENT", ...).
std::vector<std::string_view> faultKindNames();

// One line per kind: how it is written, what it does, and the documents it
// applies to when not all of them.
std::string faultKindHelp();

}  // namespace sim
