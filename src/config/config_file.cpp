#include "config/config_file.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "config/config_elements.h"
#include "platform/failure.h"
#include "support/reporter.h"
#include "support/text.h"

namespace mw {

namespace {

enum class Store { Text, Feed, Period, Ignore, Currency };

struct Element {
  std::string_view name;
  Store store;
  std::string ConfigSettings::*field;
  std::int32_t ConfigSettings::*period;
};

namespace tag = config_element;

constexpr std::array<Element, kConfigElements.size()> kElements = {{
    {tag::SITEURL, Store::Text, &ConfigSettings::SITEURL, nullptr},
    {tag::MARKETURL, Store::Text, &ConfigSettings::MARKETURL, nullptr},
    {tag::PRURL, Store::Text, &ConfigSettings::PRURL, nullptr},
    {tag::PCURL, Store::Text, &ConfigSettings::PCURL, nullptr},
    {tag::CIRCULARSURL, Store::Text, &ConfigSettings::CIRCULARSURL, nullptr},
    {tag::EVENTSURL, Store::Text, &ConfigSettings::EVENTSURL, nullptr},
    {tag::CURRENCYUPDATEURL, Store::Text, &ConfigSettings::CURRENCYUPDATEURL, nullptr},
    {tag::MWURL, Store::Feed, &ConfigSettings::MWURL, nullptr},
    {tag::NEWSURL, Store::Text, &ConfigSettings::NEWSURL, nullptr},
    {tag::CHARTURL, Store::Text, &ConfigSettings::CHARTURL, nullptr},
    {tag::VERSIONURL, Store::Text, &ConfigSettings::VERSIONURL, nullptr},
    {tag::MSGURL, Store::Text, &ConfigSettings::MSGURL, nullptr},
    {tag::DOWNLOADURL, Store::Text, &ConfigSettings::DOWNLOADURL, nullptr},
    {tag::CONTRACTREFRESHTIME, Store::Period, nullptr, &ConfigSettings::CONTRACTREFRESHTIME},
    {tag::CONNCHKTIME, Store::Period, nullptr, &ConfigSettings::CONNCHKTIME},
    {tag::FileName, Store::Ignore, nullptr, nullptr},
    {tag::DEFAULTCURR, Store::Currency, &ConfigSettings::DEFAULTCURR, nullptr},
}};

// The table follows the shared list row for row, so that both orders agree.
static_assert([] {
  for (std::size_t row = 0; row < kElements.size(); ++row) {
    if (kElements[row].name != kConfigElements[row]) return false;
  }
  return true;
}());

// logFolder is set once this element has been handled.
constexpr std::size_t kLastPeriod = configElementIndex(tag::CONNCHKTIME);

}  // namespace

std::int32_t periodValue(const std::string& text) {
  const std::string t = trimBlanks(text);
  // A number and nothing else, blanks around it allowed.
  if (t.empty() || numberPrefixLength(t) != t.size()) {
    throw Failure("Type mismatch: \"" + text + "\" is not a number");
  }
  errno = 0;
  const double v = std::strtod(t.c_str(), nullptr);
  if (errno == ERANGE) throw Failure("Overflow: \"" + text + "\"");
  try {
    return roundHalfEven32(v);
  } catch (const Failure&) {
    throw Failure("Overflow: \"" + text + "\" is outside the 32-bit range");
  }
}

void ConfigFile::read(std::string body, std::function<void(bool)> done) {
  std::shared_ptr<XmlDocument> doc = c_.xml.createDocument();
  if (!doc) throw Failure("No XML document component");
  // The work owns the text and the document: it may outlive this reading.
  reading_->run(
      [doc, body = std::move(body)]() mutable {
        // Only spaces are trimmed, in place: the text may be megabytes.
        const std::size_t last = body.find_last_not_of(' ');
        body.erase(last == std::string::npos ? 0 : last + 1);
        body.erase(0, body.find_first_not_of(' '));
        // Whether it parsed is not looked at: a broken document is simply empty.
        (void)doc->loadXml(body);
      },
      [this, doc, done = std::move(done)] {
        try {
          parse(*doc);
        } catch (...) {
          failed(describe(std::current_exception()));
          done(false);
          return;
        }
        done(true);
      });
}

void ConfigFile::parse(const XmlDocument& doc) {
  for (std::size_t row = 0; row < kElements.size(); ++row) {
    const Element& e = kElements[row];
    const std::string name(e.name);
    const std::optional<XmlElementInfo> element = doc.firstElementByTagName(name);
    if (!element) {
      throw Failure("Element " + name + " not found in the configuration document");
    }
    if (element->hasChildNodes) {
      const std::string& text = element->firstChildText;
      switch (e.store) {
        case Store::Text:
          c_.settings.*(e.field) = text;
          break;
        case Store::Feed:
          c_.settings.*(e.field) = text + "?app=kovap";
          break;
        case Store::Period:
          c_.settings.*(e.period) = periodValue(text);
          break;
        case Store::Ignore:
          break;
        case Store::Currency:
          c_.settings.DEFAULTCURR = text;
          c_.selectedCurrency = text;
          break;
      }
    }
    if (row == kLastPeriod) c_.settings.logFolder = c_.programFolder;
  }
}

void ConfigFile::ReadConfigFile(std::function<void(bool)> done) noexcept {
  try {
    c_.access.OpenURL(c_.configUrl, [this, done](FetchResult result) {
      if (!result.ok) {
        // No document at all (refused, unresolved, timed out, an error
        // status): logged, then the same retry as for an error page.
        failed(result.failure);
        done(offerRetry());
        return;
      }
      if (result.body.empty() || containsHtmlPage(result.body)) {
        done(offerRetry());
        return;
      }
      try {
        read(std::move(result.body), done);
      } catch (...) {
        failed(describe(std::current_exception()));
        done(false);
      }
    });
  } catch (...) {
    failed(describe(std::current_exception()));
    done(false);
  }
}

void ConfigFile::failed(const std::string& description) {
  c_.log.WriteLog(c_.programFolder, "ReadConfigFile", description, "0");
}

bool ConfigFile::offerRetry() noexcept {
  try {
    const MessageResult answer =
        c_.messageBox.show(kFailureText, kFailureTitle, MessageButtons::YesNo, MessageIcon::None);
    if (answer == MessageResult::Yes) {
      // The repeated start-up decides the outcome; this call reads nothing.
      if (c_.retryStartup) c_.retryStartup();
      return false;
    }
    if (answer == MessageResult::None || (c_.programEnding && c_.programEnding())) {
      // A termination is no refusal, whatever the box gave: nothing to log.
      if (c_.endProgram) c_.endProgram();
      return false;
    }
    c_.log.WriteLog(c_.programFolder, "Config File not found: MWConfig.xml", "ERROR: ", "");
  } catch (...) {
    failed(describe(std::current_exception()));
  }
  return false;
}

}  // namespace mw
