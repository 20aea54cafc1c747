#include "documents.h"

#include <array>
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

}  // namespace

std::string configDocument(int port, const ConfigValues& values) {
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
    out += "  <" + std::string(name) + ">" + xmlEscaped(value) + "</" + std::string(name) + ">\n";
  }
  return out + "</MWCONFIG>\n";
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

}  // namespace sim
