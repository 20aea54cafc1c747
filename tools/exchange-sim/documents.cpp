#include "documents.h"

#include <map>
#include <random>

#include "config/config_elements.h"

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

bool isConfigElement(std::string_view name) {
  return mw::configElementIndex(name) < mw::kConfigElements.size();
}

std::string configDocument(std::string_view origin, const ConfigValues& values,
                           const ConfigDamage& damage) {
  const std::string base(origin);
  namespace tag = mw::config_element;
  const std::map<std::string_view, std::string> elementValues{
      {tag::SITEURL, base + "/pages/site"},
      {tag::MARKETURL, base + "/pages/market"},
      {tag::PRURL, base + "/pages/press-release"},
      {tag::PCURL, base + "/pages/press-coverage"},
      {tag::CIRCULARSURL, base + "/pages/circulars"},
      {tag::EVENTSURL, base + "/pages/events"},
      {tag::CURRENCYUPDATEURL, base + "/pages/currency-updates"},
      {tag::MWURL, base + "/quellam/marketwatch"},
      {tag::NEWSURL, base + "/pages/news"},
      {tag::CHARTURL, base + "/pages/charts"},
      {tag::VERSIONURL, base + "/quellam/version.txt"},
      {tag::MSGURL, base + "/quellam/message.txt"},
      {tag::DOWNLOADURL, base + "/download/marketwatch-setup"},
      {tag::CONTRACTREFRESHTIME, values.contractPeriod},
      {tag::CONNCHKTIME, values.reconnectPeriod},
      {tag::FileName, "mwconfig.xml"},
      {tag::DEFAULTCURR, values.defaultCurrency},
  };
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MWCONFIG>\n";
  // Empty elements of a name the reader never asks for, so that it has to
  // read past millions of nodes to its first element; the rest of the
  // document, a little over 2 KiB with the longest origin, follows.
  if (damage.manyElements) {
    constexpr std::string_view kPad = "<p/>";
    constexpr std::size_t kRest = 4096;
    out.reserve(kLargestBody);
    while (out.size() + kPad.size() + kRest <= kLargestBody) out += kPad;
    out += '\n';
  }
  // In the reader's order. at() throws (the server answers 500) for a name
  // missing above, so that a new element cannot be left out here unnoticed.
  for (const std::string_view name : mw::kConfigElements) {
    if (name == damage.missing) continue;
    const std::string text =
        name == damage.malformed ? std::string(kMalformedValue) : elementValues.at(name);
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

std::string hugeLine() {
  constexpr std::string_view kWords = "The exchange announces a change of its trading hours. ";
  constexpr std::size_t kSize = 8'000'000;
  std::string out;
  out.reserve(kSize);
  while (out.size() + kWords.size() <= kSize) out += kWords;
  out.append(kSize - out.size(), 'x');
  return out;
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
