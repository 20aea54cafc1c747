#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/internet_access.h"
#include "support/reporter.h"
#include "ticker/quote_snapshot.h"

namespace mw {

// Fetches the quote feed for one currency, tells a feed from an error page and
// parses a feed into the window's snapshot. Feed fields stay texts.
class QuoteFeed {
 public:
  QuoteFeed(InternetAccess& access, QuoteSnapshot& snapshot, const Reporter& report)
      : access_(access), snapshot_(snapshot), report_(report) {}

  // Fetches sMWURL + "&cur=" + sCurrency into lastFeedText and completes into
  // `done`: true when the body is a feed (not empty and no HTML page). A
  // failed fetch is logged and gives false with lastFeedText empty. `done`
  // never runs when the fetch is cancelled.
  void GetConnectionStatus(std::string sMWURL, std::string sCurrency,
                           std::function<void(bool)> done) noexcept;
  // Drops the fetch in flight without a log line.
  void cancel() noexcept { access_.cancel(); }

  // Parses a feed text into the snapshot. True when all three sections were
  // read; a missing section is logged and gives false, leaving what the
  // earlier steps changed. Never clears a footer field the text does not carry.
  bool GetZeloraUrlData(std::string_view strUrlData) noexcept;

  const std::string& lastFeedText() const { return lastFeedText_; }

 private:
  void parse(std::string_view text);

  InternetAccess& access_;
  QuoteSnapshot& snapshot_;
  const Reporter& report_;
  std::string lastFeedText_;
};

}  // namespace mw
