// Placeholder until this part lands; replaced by its implementation.
#include "ticker/quote_ticker.h"
namespace mw {
struct QuoteTicker::Impl { QuoteSnapshot s; TickerState t; std::string l; };
QuoteTicker::QuoteTicker(Face&, TimerFactory&, InternetAccess&, const ConfigSettings&, std::string&, const Reporter&) : d_(std::make_unique<Impl>()) {}
QuoteTicker::~QuoteTicker() = default;
void QuoteTicker::OnLoadControls() noexcept {}
void QuoteTicker::StartQuoteFeed() {}
void QuoteTicker::setCheckConnectionPeriod(std::int32_t) {}
void QuoteTicker::onCurrencyClick(Control) noexcept {}
void QuoteTicker::stop() noexcept {}
const QuoteSnapshot& QuoteTicker::snapshot() const { return d_->s; }
const TickerState& QuoteTicker::state() const { return d_->t; }
const std::string& QuoteTicker::lastFeedText() const { return d_->l; }
}  // namespace mw
