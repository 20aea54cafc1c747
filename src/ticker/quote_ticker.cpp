#include "ticker/quote_ticker.h"

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/failure.h"
#include "support/checked.h"
#include "support/text.h"
#include "ticker/quote_feed.h"
#include "ticker/ticker_display.h"

namespace mw {

namespace {

struct CurrencyButton {
  Control button;
  std::string_view code;
  std::string_view normalKey;
  std::string_view selectedKey;
  std::string_view clickHandler;
};

// In the order in which the pictures are set and the default is matched.
constexpr std::array<CurrencyButton, 4> kCurrencyButtons = {{
    {Control::imgUSD, "USD", "usd", "usd_on", "imgUSD_Click"},
    {Control::imgEUR, "EUR", "euro", "euro_on", "imgEUR_Click"},
    {Control::imgGBP, "GBP", "gbp", "gbp_on", "imgGBP_Click"},
    {Control::imgJPY, "JPY", "jpy", "jpy_on", "imgJPY_Click"},
}};

const CurrencyButton* findButton(Control c) {
  for (const CurrencyButton& b : kCurrencyButtons) {
    if (b.button == c) return &b;
  }
  return nullptr;
}

// The labels that show a contract and the footer, in the order the looks set them.
constexpr std::array<Control, 7> kDataLabels = {
    Control::lblDate,    Control::lblContract, Control::lblPriceChange, Control::lblLTP,
    Control::lblHeading, Control::lblValue,    Control::lblFooterDate,
};

constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};

// The shortest periods the server's settings may ask for: a period of a few
// milliseconds would flood the server with requests and keep a core busy
// laying out labels. 0 keeps its meaning, a timer that never fires.
constexpr std::int32_t kShortestPeriod = 100;
constexpr std::int32_t kShortestRefresh = 500;  // between two feed requests
constexpr std::int32_t kShortestRetry = 1000;   // between two retries behind the error look

std::int32_t atLeast(std::int32_t period, std::int32_t shortest) {
  return period > 0 && period < shortest ? shortest : period;
}

// The footer moves three times per refresh, from the period the refresh timer
// really took.
std::int32_t footerPeriod(const Timer& refreshTimer) {
  return atLeast(roundHalfEven32(static_cast<double>(refreshTimer.interval()) / 3.0),
                 kShortestPeriod);
}

}  // namespace

struct QuoteTicker::Impl {
  Impl(Face& f, TimerFactory& timers, InternetAccess& access, const ConfigSettings& s,
       std::string& currency, const Reporter& r)
      : face(f),
        settings(s),
        selectedCurrency(currency),
        report(r),
        feed(access, snapshot, r),
        display(f, snapshot, state, currency, r),
        timerCheckConnection(timers.createTimer()),
        timerFooter(timers.createTimer()),
        timerRefreshUrl(timers.createTimer()),
        timerZelora(timers.createTimer()) {
    timerCheckConnection->setHandler([this] {
      trapped(report, "timerCheckConnection_Timer",
              [this] { refresh("timerCheckConnection_Timer"); });
    });
    timerFooter->setHandler(
        [this] { trapped(report, "timerFooter_Timer", [this] { display.SetFooterDetails(); }); });
    timerRefreshUrl->setHandler([this] {
      trapped(report, "timerRefreshUrl_Timer", [this] { refresh("timerRefreshUrl_Timer"); });
    });
    timerZelora->setHandler(
        [this] { trapped(report, "timerZelora_Timer", [this] { display.SetContractDetails(); }); });
  }

  // Each starts a feed fetch and goes on when it completes, trapping the
  // rest under `operation`, the name of the handler that started it; `done`
  // runs after that, unless the fetch was cancelled.
  void refresh(const char* operation);
  void refreshed(bool connected, const std::string& operation);
  void start(std::string operation, std::function<void()> done = {});
  void started(bool connected, const std::string& operation);
  void click(const CurrencyButton& clicked, std::string operation, std::function<void()> done = {});
  void stopDataTimers();
  void startDataTimers();
  bool startDataTimersOrRetry(const std::string& operation);
  void retryBehindTheErrorLook();
  std::int32_t refreshPeriod() const;
  void connectingLook();
  void OnConnection() noexcept;
  void OnConnectionErr() noexcept;

  Face& face;
  const ConfigSettings& settings;
  std::string& selectedCurrency;
  const Reporter& report;

  QuoteSnapshot snapshot;
  TickerState state;
  bool fetching = false;  // a feed fetch is in flight: at most one at a time
  // The looks enable and disable the currency buttons; the face's layout
  // starts with them enabled.
  bool buttonsEnabled = true;
  QuoteFeed feed;
  TickerDisplay display;

  std::unique_ptr<Timer> timerCheckConnection;
  std::unique_ptr<Timer> timerFooter;
  std::unique_ptr<Timer> timerRefreshUrl;
  std::unique_ptr<Timer> timerZelora;
};

// Number of rows × contract period, in the timers' signed 32-bit range.
std::int32_t QuoteTicker::Impl::refreshPeriod() const {
  const std::size_t rows = snapshot.contractRows.size();
  if (rows > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Failure("Overflow");
  }
  std::int32_t period = 0;
  if (!checked::multiply(static_cast<std::int32_t>(rows), state.contractPeriod, period)) {
    throw Failure("Overflow");
  }
  return period;
}

void QuoteTicker::Impl::stopDataTimers() {
  timerFooter->setEnabled(false);
  timerRefreshUrl->setEnabled(false);
  timerZelora->setEnabled(false);
}

// The periods for the rows now held, the three data timers started with them,
// and the rotation from its first row and panel.
void QuoteTicker::Impl::startDataTimers() {
  state.contractPeriod = atLeast(settings.CONTRACTREFRESHTIME, kShortestPeriod);
  timerRefreshUrl->setInterval(atLeast(refreshPeriod(), kShortestRefresh));
  timerRefreshUrl->setEnabled(true);
  timerZelora->setInterval(state.contractPeriod);
  timerZelora->setEnabled(true);
  timerFooter->setInterval(footerPeriod(*timerRefreshUrl));
  timerFooter->setEnabled(true);
  state.contractIndex = 0;
  state.footerPhase = 0;
}

// Only the reconnection timer runs while the error look is up: no extra
// fetches, no rotation on hidden labels.
void QuoteTicker::Impl::retryBehindTheErrorLook() {
  stopDataTimers();
  timerCheckConnection->setEnabled(true);
  OnConnectionErr();
}

// Periods that cannot be computed or that a timer refuses make the cycle a
// failed connection: its line is written under the operation and the retries
// take over, so that the gadget never stops polling for good.
bool QuoteTicker::Impl::startDataTimersOrRetry(const std::string& operation) {
  if (trapped(report, operation, [this] { startDataTimers(); })) return true;
  retryBehindTheErrorLook();
  return false;
}

void QuoteTicker::Impl::refresh(const char* operation) {
  // A tick that falls due while the feed is fetched starts no second fetch;
  // the completion sets the periods again.
  if (fetching) return;
  stopDataTimers();
  fetching = true;
  feed.GetConnectionStatus(settings.MWURL, selectedCurrency, [this, operation](bool connected) {
    fetching = false;
    const std::string name = operation;
    trapped(report, name, [&] { refreshed(connected, name); });
  });
}

void QuoteTicker::Impl::refreshed(bool connected, const std::string& operation) {
  if (connected) {
    timerCheckConnection->setEnabled(false);
    snapshot.contractRows = {""};
    snapshot.feedTime.clear();
    OnConnection();
    // Whatever the parse gives is shown: a response cut short still has rows.
    (void)feed.GetZeloraUrlData(feed.lastFeedText());
    if (startDataTimersOrRetry(operation)) {
      display.SetContractDetails();
      display.SetFooterDetails();
      return;
    }
  }
  snapshot.contractRows = {""};
  snapshot.feedTime.clear();
  state.contractIndex = 0;
  state.footerPhase = 0;
  if (!connected) retryBehindTheErrorLook();
}

void QuoteTicker::Impl::start(std::string operation, std::function<void()> done) {
  // The feed cycle owns its fetches: a click drops the one still in flight
  // (a refresh, a retry or an earlier click), unlogged.
  if (fetching) {
    feed.cancel();
    fetching = false;
  }
  fetching = true;
  feed.GetConnectionStatus(
      settings.MWURL, selectedCurrency,
      [this, operation = std::move(operation), done = std::move(done)](bool connected) {
        fetching = false;
        trapped(report, operation, [&] { started(connected, operation); });
        if (done) done();
      });
}

void QuoteTicker::Impl::started(bool connected, const std::string& operation) {
  // A click that fails while connected must not leave the old rotation and
  // refreshes going behind the error look.
  if (!connected) return retryBehindTheErrorLook();
  timerCheckConnection->setEnabled(false);
  // A response without rows before any row was ever seen leaves nothing to
  // show and no refresh period: treat it as no connection.
  if (!feed.GetZeloraUrlData(feed.lastFeedText()) || snapshot.contractRows.empty()) {
    return retryBehindTheErrorLook();
  }
  OnConnection();
  if (!startDataTimersOrRetry(operation)) return;
  display.SetContractDetails();
  display.SetFooterDetails();
}

void QuoteTicker::Impl::click(const CurrencyButton& clicked, std::string operation,
                              std::function<void()> done) {
  selectedCurrency = std::string(clicked.code);
  for (const CurrencyButton& b : kCurrencyButtons) {
    face.setPicture(b.button, std::string(&b == &clicked ? b.selectedKey : b.normalKey));
  }
  start(std::move(operation), std::move(done));
}

void QuoteTicker::Impl::connectingLook() {
  for (Control c : kDataLabels) face.setVisible(c, false);
  face.setVisible(Control::imgConnectionBand, true);
  face.setVisible(Control::lblConnectionStatus, true);
  face.setForeColor(Control::lblConnectionStatus, kGreen);
  face.setCaption(Control::lblConnectionStatus, "Trying to connect...");
  face.setFontName(Control::lblConnectionStatus, "Verdana");
}

void QuoteTicker::Impl::OnConnection() noexcept {
  trapped(report, "OnConnection", [this] {
    for (Control c : kDataLabels) face.setVisible(c, true);
    face.setVisible(Control::imgConnectionBand, false);
    face.setVisible(Control::imgLogo, false);
    face.setVisible(Control::imgLTPChange, true);
    face.setVisible(Control::lblConnectionStatus, false);
    face.setForeColor(Control::lblConnectionStatus, kGreen);
    face.setCaption(Control::lblConnectionStatus, "Trying to connect...");
    face.setFontName(Control::lblConnectionStatus, "Verdana");
    buttonsEnabled = true;
    for (const CurrencyButton& b : kCurrencyButtons) face.setEnabled(b.button, true);
  });
}

void QuoteTicker::Impl::OnConnectionErr() noexcept {
  trapped(report, "OnConnectionErr", [this] {
    for (Control c : kDataLabels) face.setVisible(c, false);
    face.setVisible(Control::imgConnectionBand, true);
    face.setVisible(Control::imgLogo, true);
    face.setVisible(Control::imgLTPChange, false);
    face.setVisible(Control::lblConnectionStatus, true);
    face.setForeColor(Control::lblConnectionStatus, kRed);
    face.setCaption(Control::lblConnectionStatus, "Error in Connection...");
    face.setFontName(Control::lblConnectionStatus, "Verdana");
    // The user cannot switch currency while there is no connection.
    buttonsEnabled = false;
    for (const CurrencyButton& b : kCurrencyButtons) face.setEnabled(b.button, false);
  });
}

QuoteTicker::QuoteTicker(Face& face, TimerFactory& timers, InternetAccess& access,
                         const ConfigSettings& settings, std::string& selectedCurrency,
                         const Reporter& report)
    : d_(std::make_unique<Impl>(face, timers, access, settings, selectedCurrency, report)) {}

QuoteTicker::~QuoteTicker() = default;

void QuoteTicker::OnLoadControls(std::function<void()> done) noexcept {
  // The default's fetch, when there is one, completes into `done`.
  bool fetching = false;
  trapped(d_->report, "OnLoadControls", [&] {
    d_->connectingLook();
    // Matched whole and with case: a default of "usd" selects nothing.
    for (const CurrencyButton& b : kCurrencyButtons) {
      if (d_->settings.DEFAULTCURR == b.code) {
        d_->click(b, "OnLoadControls", done);
        fetching = true;  // the completion runs `done`
        break;
      }
    }
  });
  if (!fetching && done) done();
}

void QuoteTicker::StartQuoteFeed(std::string operation, std::function<void()> done) {
  d_->start(std::move(operation), std::move(done));
}

void QuoteTicker::setCheckConnectionPeriod(std::int32_t milliseconds) {
  d_->timerCheckConnection->setInterval(atLeast(milliseconds, kShortestRetry));
}

void QuoteTicker::onCurrencyClick(Control button) noexcept {
  const CurrencyButton* b = findButton(button);
  if (b == nullptr || !d_->buttonsEnabled) return;
  trapped(d_->report, std::string(b->clickHandler),
          [this, b] { d_->click(*b, std::string(b->clickHandler)); });
}

void QuoteTicker::stop() noexcept {
  if (d_->fetching) {
    d_->feed.cancel();
    d_->fetching = false;
  }
  for (Timer* t : {d_->timerCheckConnection.get(), d_->timerFooter.get(), d_->timerRefreshUrl.get(),
                   d_->timerZelora.get()}) {
    try {
      t->setEnabled(false);
    } catch (...) {
      // The window is going: a timer that will not stop dies with it.
    }
  }
}

bool QuoteTicker::fetching() const { return d_->fetching; }

const QuoteSnapshot& QuoteTicker::snapshot() const { return d_->snapshot; }
const TickerState& QuoteTicker::state() const { return d_->state; }
const std::string& QuoteTicker::lastFeedText() const { return d_->feed.lastFeedText(); }

}  // namespace mw
