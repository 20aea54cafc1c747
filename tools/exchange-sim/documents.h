#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// What the configuration document says besides the addresses.
struct ConfigValues {
  std::string defaultCurrency = "USD";
  std::string contractPeriod = "3000";    // CONTRACTREFRESHTIME, written as given
  std::string reconnectPeriod = "10000";  // CONNCHKTIME, written as given
};

inline constexpr std::string_view kDefaultPrompt =
    "A new version of Zelora Market Watch is available. Do you want to download it now?";

// How a faulty configuration document differs from the good one.
struct ConfigDamage {
  std::string missing;         // this element is left out
  std::string malformed;       // this element's text is not a value
  bool notWellFormed = false;  // the root's end tag does not match its start tag
  bool manyElements = false;   // millions of empty elements before the real ones
};

// The text that a malformed element carries: no number, no address, no code.
inline constexpr std::string_view kMalformedValue = "not a value";

// One of the configuration document's element names.
bool isConfigElement(std::string_view name);

// The configuration document with every address pointing back at this server,
// whose scheme, host and port `origin` gives ("https://127.0.0.1:8750"). It
// contains no "html" anywhere: the gadget refuses such a document.
std::string configDocument(std::string_view origin, const ConfigValues& values,
                           const ConfigDamage& damage = {});

// "<version>$$<prompt>"
std::string versionDocument(std::string_view version, std::string_view prompt);

// A proxy's or server's error page; with attributes on the opening tag the
// page holds no "<html>" in any letter case.
std::string errorPage(bool attributesOnHtmlTag);

// The small page behind a link or the download address.
std::string linkPage(std::string_view path);

// A body larger than any document the gadget accepts.
std::string oversizedBody();

// 8,000,000 bytes of text without a line break: a body the client still takes.
std::string hugeLine();

// The most bytes a document may have for the client to take it (8 MiB), less
// room for the headers' worth of slack.
inline constexpr std::size_t kLargestBody = 8u * 1024u * 1024u - 1024u;

// Random bytes, NUL among them, the same for the same seed.
std::string garbageBody(std::uint64_t seed);

}  // namespace sim
