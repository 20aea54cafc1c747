#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace mw {

// The configuration document's element names, spelt once for the reader, the
// simulator that serves the document and the fuzz target that checks it.
namespace config_element {
inline constexpr std::string_view SITEURL = "SITEURL";
inline constexpr std::string_view MARKETURL = "MARKETURL";
inline constexpr std::string_view PRURL = "PRURL";
inline constexpr std::string_view PCURL = "PCURL";
inline constexpr std::string_view CIRCULARSURL = "CIRCULARSURL";
inline constexpr std::string_view EVENTSURL = "EVENTSURL";
inline constexpr std::string_view CURRENCYUPDATEURL = "CURRENCYUPDATEURL";
inline constexpr std::string_view MWURL = "MWURL";
inline constexpr std::string_view NEWSURL = "NEWSURL";
inline constexpr std::string_view CHARTURL = "CHARTURL";
inline constexpr std::string_view VERSIONURL = "VERSIONURL";
inline constexpr std::string_view MSGURL = "MSGURL";
inline constexpr std::string_view DOWNLOADURL = "DOWNLOADURL";
inline constexpr std::string_view CONTRACTREFRESHTIME = "CONTRACTREFRESHTIME";
inline constexpr std::string_view CONNCHKTIME = "CONNCHKTIME";
inline constexpr std::string_view FileName = "FileName";
inline constexpr std::string_view DEFAULTCURR = "DEFAULTCURR";
}  // namespace config_element

// All of them, in the order the reader takes them: a document missing several
// fails on the first one in this order, and the log folder is known once
// CONNCHKTIME has been read.
inline constexpr std::array<std::string_view, 17> kConfigElements = {
    config_element::SITEURL,
    config_element::MARKETURL,
    config_element::PRURL,
    config_element::PCURL,
    config_element::CIRCULARSURL,
    config_element::EVENTSURL,
    config_element::CURRENCYUPDATEURL,
    config_element::MWURL,
    config_element::NEWSURL,
    config_element::CHARTURL,
    config_element::VERSIONURL,
    config_element::MSGURL,
    config_element::DOWNLOADURL,
    config_element::CONTRACTREFRESHTIME,
    config_element::CONNCHKTIME,
    config_element::FileName,
    config_element::DEFAULTCURR,
};

// The name's place in kConfigElements, or kConfigElements.size() when the
// document has no such element (names are compared with letter case).
constexpr std::size_t configElementIndex(std::string_view name) {
  std::size_t at = 0;
  while (at < kConfigElements.size() && kConfigElements[at] != name) ++at;
  return at;
}

}  // namespace mw
