#include "documents.h"

#include <algorithm>
#include <array>
#include <random>
#include <utility>

namespace sim {
namespace {

std::string xmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

constexpr std::array<std::string_view, 17> kElementNames{"SITEURL",
                                                         "MARKETURL",
                                                         "PRURL",
                                                         "PCURL",
                                                         "CIRCULARSURL",
                                                         "EVENTSURL",
                                                         "CURRENCYUPDATEURL",
                                                         "MWURL",
                                                         "NEWSURL",
                                                         "CHARTURL",
                                                         "VERSIONURL",
                                                         "MSGURL",
                                                         "DOWNLOADURL",
                                                         "CONTRACTREFRESHTIME",
                                                         "CONNCHKTIME",
                                                         "FileName",
                                                         "DEFAULTCURR"};

}  // namespace

bool isConfigElement(std::string_view name) {
  return std::find(kElementNames.begin(), kElementNames.end(), name) != kElementNames.end();
}

std::string configDocument(int port, const ConfigValues& values, const ConfigDamage& damage) {
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::array<std::pair<std::string_view, std::string>, 17> elements{{
      {"SITEURL", base + "/pages/site"},
      {"MARKETURL", base + "/pages/market"},
      {"PRURL", base + "/pages/press-release"},
      {"PCURL", base + "/pages/press-coverage"},
      {"CIRCULARSURL", base + "/pages/circulars"},
      {"EVENTSURL", base + "/pages/events"},
      {"CURRENCYUPDATEURL", base + "/pages/currency-updates"},
      {"MWURL", base + "/quellam/marketwatch"},
      {"NEWSURL", base + "/pages/news"},
      {"CHARTURL", base + "/pages/charts"},
      {"VERSIONURL", base + "/quellam/version.txt"},
      {"MSGURL", base + "/quellam/message.txt"},
      {"DOWNLOADURL", base + "/download/marketwatch-setup"},
      {"CONTRACTREFRESHTIME", values.contractPeriod},
      {"CONNCHKTIME", values.reconnectPeriod},
      {"FileName", "mwconfig.xml"},
      {"DEFAULTCURR", values.defaultCurrency},
  }};
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MWCONFIG>\n";
  for (const auto& [name, value] : elements) {
    if (name == damage.missing) continue;
    const std::string text = name == damage.malformed ? std::string(kMalformedValue) : value;
    out += "  <" + std::string(name) + ">" + xmlEscaped(text) + "</" + std::string(name) + ">\n";
  }
  // Every element is complete before the mismatch, so only a reader that
  // refuses the whole document notices it.
  return out + (damage.notWellFormed ? "</MWCONFIGURATION>\n" : "</MWCONFIG>\n");
}

std::string versionDocument(std::string_view version, std::string_view prompt) {
  return std::string(version) + "$$" + std::string(prompt);
}

std::string errorPage(bool attributesOnHtmlTag) {
  const std::string_view open = attributesOnHtmlTag ? "<html lang=\"en\">" : "<html>";
  return std::string(open) +
         "<head><title>502 Bad Gateway</title></head>"
         "<body><h1>Bad Gateway</h1><p>The upstream server did not answer.</p></body></html>\n";
}

std::string linkPage(std::string_view path) {
  return "Zelora exchange simulator\n\nThis stands in for the page " + std::string(path) + ".\n";
}

std::string oversizedBody() {
  constexpr std::size_t kSize = 9u * 1024u * 1024u;
  return std::string(kSize, 'x');
}

std::string garbageBody(std::uint64_t seed) {
  constexpr std::size_t kSize = 4096;
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string out(kSize, '\0');
  for (char& c : out) c = static_cast<char>(byte(random));
  out[kSize / 2] = '\0';  // at least one, whatever the seed
  return out;
}

}  // namespace sim
