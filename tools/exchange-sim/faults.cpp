#include "faults.h"

#include <array>
#include <charconv>
#include <utility>

#include "documents.h"

namespace sim {
namespace {

constexpr std::array<std::pair<std::string_view, FaultKind>, 17> kKinds{{
    {"none", FaultKind::none},
    {"html", FaultKind::html},
    {"html-attr", FaultKind::htmlAttr},
    {"empty", FaultKind::empty},
    {"status500", FaultKind::status500},
    {"no-sections", FaultKind::noSections},
    {"one-section", FaultKind::oneSection},
    {"empty-rows", FaultKind::emptyRows},
    {"drop", FaultKind::drop},
    {"oversized", FaultKind::oversized},
    {"reset", FaultKind::reset},
    {"stall", FaultKind::stall},
    {"status503", FaultKind::status503},
    {"status503-html", FaultKind::status503Html},
    {"redirect-loop", FaultKind::redirectLoop},
    {"garbage", FaultKind::garbage},
    {"not-well-formed", FaultKind::notWellFormed},
}};

constexpr std::array<std::pair<std::string_view, FaultKind>, 2> kElementKinds{{
    {"missing:", FaultKind::missingElement},
    {"malformed:", FaultKind::malformedElement},
}};

bool feedOnly(FaultKind k) {
  return k == FaultKind::noSections || k == FaultKind::oneSection || k == FaultKind::emptyRows;
}

}  // namespace

std::optional<Doc> parseDoc(std::string_view text) {
  if (text == "config") return Doc::config;
  if (text == "feed") return Doc::feed;
  if (text == "message") return Doc::message;
  if (text == "version") return Doc::version;
  return std::nullopt;
}

std::optional<Fault> parseFault(std::string_view text, Doc doc) {
  constexpr std::string_view kDelay = "delay=";
  if (text.starts_with(kDelay)) {
    const std::string_view digits = text.substr(kDelay.size());
    unsigned ms = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
      return std::nullopt;
    }
    return Fault{FaultKind::delay, std::chrono::milliseconds{ms}, {}};
  }
  for (const auto& [prefix, kind] : kElementKinds) {
    if (!text.starts_with(prefix)) continue;
    const std::string_view element = text.substr(prefix.size());
    if (doc != Doc::config || !isConfigElement(element)) return std::nullopt;
    return Fault{kind, {}, std::string(element)};
  }
  for (const auto& [name, kind] : kKinds) {
    if (name != text) continue;
    if (feedOnly(kind) && doc != Doc::feed) return std::nullopt;
    if (kind == FaultKind::notWellFormed && doc != Doc::config) return std::nullopt;
    return Fault{kind, {}, {}};
  }
  return std::nullopt;
}

}  // namespace sim
