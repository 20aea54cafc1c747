#include "ticker/quote_feed.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "support/text.h"

namespace mw {

void QuoteFeed::GetConnectionStatus(std::string sMWURL, std::string sCurrency,
                                    std::function<void(bool)> done) noexcept {
  lastFeedText_.clear();
  const bool started = trapped(report_, "GetConnectionStatus", [&] {
    // The code goes out exactly as selected: no encoding, no check against
    // the four known codes.
    access_.OpenURL(sMWURL + "&cur=" + sCurrency, [this, done](FetchResult result) {
      if (!result.ok) {
        report_("GetConnectionStatus", result.failure);
        done(false);
        return;
      }
      lastFeedText_ = std::move(result.body);
      done(!lastFeedText_.empty() && !containsHtmlPage(lastFeedText_));
    });
  });
  if (!started) done(false);
}

bool QuoteFeed::GetZeloraUrlData(std::string_view strUrlData) noexcept {
  if (strUrlData.empty()) return false;
  return trapped(report_, "GetZeloraUrlData", [&] { parse(strUrlData); });
}

void QuoteFeed::parse(std::string_view text) {
  // Only the pieces the snapshot keeps are taken apart, so that a body of
  // delimiters costs no more than its own size.
  const std::vector<std::string_view> sections = splitFirst(text, "#", 3);

  // An empty first section keeps the rows of the last response, so that the
  // display never runs out of rows to show.
  ContractRows rows = ContractRows::fromSection(sections[0]);
  if (!rows.empty()) snapshot_.contractRows = std::move(rows);

  if (sections.size() < 2) throw Failure("The feed has no footer section");
  const std::vector<std::string_view> footer = splitFirst(sections[1], "|", 4);
  const std::array<std::string*, 4> fields = {&snapshot_.totalValue, &snapshot_.totalVolume,
                                              &snapshot_.referenceRate, &snapshot_.footerDate};
  for (std::size_t i = 0; i < fields.size() && i < footer.size(); ++i) {
    *fields[i] = std::string(footer[i]);
  }

  if (sections.size() < 3) throw Failure("The feed has no time section");
  snapshot_.feedTime = std::string(sections[2]);
}

}  // namespace mw
