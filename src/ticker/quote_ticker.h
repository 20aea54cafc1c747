#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config/config_settings.h"
#include "config/internet_access.h"
#include "platform/face.h"
#include "platform/timer.h"
#include "support/reporter.h"
#include "ticker/quote_snapshot.h"

namespace mw {

// The quote ticker: fetches and parses the feed, shows contracts and footer
// panels in rotation, refreshes and reconnects on its four timers and
// switches currency.
class QuoteTicker {
 public:
  QuoteTicker(Face& face, TimerFactory& timers, InternetAccess& access,
              const ConfigSettings& settings, std::string& selectedCurrency,
              const Reporter& report);
  ~QuoteTicker();
  QuoteTicker(const QuoteTicker&) = delete;
  QuoteTicker& operator=(const QuoteTicker&) = delete;

  // The connecting look; selects DEFAULTCURR when it is one of the four
  // codes, and completes into `done` once that selection's fetch has ended
  // (at once when there is none). Never raises.
  void OnLoadControls(std::function<void()> done = {}) noexcept;
  // Starts the feed for selectedCurrency; what follows its fetch is trapped
  // under `operation`, and `done` runs after it, unless the fetch was
  // dropped. Raises when the fetch cannot start.
  void StartQuoteFeed(std::string operation, std::function<void()> done = {});
  // Period of timerCheckConnection (CONNCHKTIME). Raises when refused.
  void setCheckConnectionPeriod(std::int32_t milliseconds);
  // A click on imgUSD, imgEUR, imgGBP or imgJPY by the user; nothing while
  // the error look has the buttons disabled. Never raises.
  void onCurrencyClick(Control button) noexcept;
  // The window ends: no timer fires any more, no fetch completes.
  void stop() noexcept;
  // A feed fetch is in flight.
  bool fetching() const;

  const QuoteSnapshot& snapshot() const;
  const TickerState& state() const;
  const std::string& lastFeedText() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace mw
