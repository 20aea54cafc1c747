/*
 * Makes up the quote feed's answers: prices, traded totals and a clock, as text. A currency's book
 * is opened with random figures around its table entry at the first request and kept from then on;
 * next() moves it one step, works out the contract months from the date and prints rows, footer
 * and time. Prices stay integers in ten-thousandths of a rupee until fixed() prints them. One
 * random generator serves the books of the different currencies, so the order of requests shapes
 * the figures, and nothing here locks: callers must take turns.
 */
#include "feed_generator.h"

#include <array>
#include <cstdlib>

namespace sim {
namespace {

using namespace std::chrono;

// Currency futures move in ticks of a quarter paisa.
constexpr std::int64_t kTick = 25;
constexpr std::int64_t kPriceScale = 10000;  // prices in ten-thousandths
// One lot is 1000 units (JPY: 100000 yen, quoted per 100 yen), so a lot's
// value in rupees is the price in ten-thousandths divided by 10.
constexpr std::int64_t kLotValueDivisor = 10;
// A crore is 10,000,000 rupees, so a hundredth of it is 100,000; dividing by this leaves a number
// that fixed() prints with two decimals.
constexpr std::int64_t kRupeesPerHundredthCrore = 100000;

struct Market {
  std::string_view code;
  int contracts;
  std::int64_t nearPrice;  // near month's settlement, roughly
  std::int64_t premium;    // forward premium per later month
  std::int64_t lotsAtOpen;
};

// Prices and premiums are multiples of kTick, and the random offsets are whole ticks too, so a
// contract's price stays on the tick grid.
constexpr std::array<Market, 4> kMarkets{{
    {"USD", 4, 845000, 1500, 1200000},
    {"EUR", 3, 912000, 2500, 90000},
    {"GBP", 5, 1068000, 3000, 110000},
    {"JPY", 6, 564000, 1800, 60000},
}};

const Market* findMarket(std::string_view code) {
  for (const Market& m : kMarkets) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Texts are built by appending: GCC 12 at -O3 raises a bogus -Wrestrict on
// "literal" + std::string (libstdc++ inserts at the front).
std::string twoDigits(unsigned v) {
  std::string out(v < 10 ? "0" : "");
  out += std::to_string(v);
  return out;
}

// A scaled integer as a decimal text, e.g. 845025 with scale 10000 -> "84.5025".
std::string fixed(std::int64_t v, std::int64_t scale, std::size_t decimals) {
  // The sign is kept apart because the whole part of a small negative value is 0 and would lose
  // it: -75 with scale 10000 has whole part 0 and prints as -0.0075.
  const std::int64_t magnitude = std::abs(v);
  const std::string fraction = std::to_string(magnitude % scale);
  std::string out(v < 0 ? "-" : "");
  out += std::to_string(magnitude / scale);
  out += '.';
  // The scale must be 10 to the power of decimals; a longer fraction would make this unsigned
  // difference wrap.
  out.append(decimals - fraction.size(), '0');
  out += fraction;
  return out;
}

std::string_view monthName(const year_month_day& d) {
  return kMonths[static_cast<unsigned>(d.month()) - 1];
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// "USDINR DEC26": short enough for the face's contract line.
std::string contractName(std::string_view code, const year_month_day& expiry) {
  return std::string(code) + "INR " + upper(monthName(expiry)) +
         twoDigits(static_cast<unsigned>(static_cast<int>(expiry.year()) % 100));
}

// "16-Dec-2026"
std::string footerDate(const year_month_day& d) {
  return twoDigits(static_cast<unsigned>(d.day())) + "-" + std::string(monthName(d)) + "-" +
         std::to_string(static_cast<int>(d.year()));
}

bool isWorkingDay(sys_days d) {
  const weekday w{d};
  return w != Saturday && w != Sunday;
}

// Weekends are the days off known here. August 2026 ends on a Monday, which is its last working
// day; two working days back, past the weekend, is Thursday the 27th.
year_month_day expiryOf(year_month ym) {
  sys_days d{ym / last};
  while (!isWorkingDay(d)) d -= days{1};
  for (int back = 0; back < 2;) {
    d -= days{1};
    if (isWorkingDay(d)) ++back;
  }
  return year_month_day{d};
}

std::int64_t uniform(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
  return std::uniform_int_distribution<std::int64_t>{low, high}(random);
}

}  // namespace

std::string FeedSections::rowsText() const {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += '$';
    out += rows[i];
  }
  return out;
}

std::string FeedSections::text() const { return rowsText() + "#" + footer + "#" + time; }

FeedGenerator::FeedGenerator(std::uint64_t seed) : random_(seed) {}

int FeedGenerator::contractCount(std::string_view currency) {
  const Market* m = findMarket(currency);
  return m == nullptr ? 0 : m->contracts;
}

std::vector<year_month_day> FeedGenerator::expiries(year_month_day today, int count) {
  year_month ym = today.year() / today.month();
  // On the expiry day itself the month still counts; from the next day the list starts a month
  // later, rolling into January after December.
  if (sys_days{today} > sys_days{expiryOf(ym)}) ym += months{1};
  std::vector<year_month_day> out;
  for (int i = 0; i < count; ++i, ym += months{1}) out.push_back(expiryOf(ym));
  return out;
}

// The currency must be in kMarkets, which next() checks first. The reference outlives later
// insertions, since a std::map does not move its elements.
FeedGenerator::Book& FeedGenerator::book(std::string_view currency) {
  auto found = books_.find(currency);
  if (found != books_.end()) return found->second;

  const Market& m = *findMarket(currency);
  Book b;
  for (int i = 0; i < m.contracts; ++i) {
    Contract c;
    c.settlement = m.nearPrice + i * m.premium + uniform(random_, -20, 20) * kTick;
    c.ltp = c.settlement + uniform(random_, -20, 20) * kTick;
    b.contracts.push_back(c);
  }
  b.referenceRate = b.contracts.front().settlement - uniform(random_, 1000, 2000);
  b.lots = m.lotsAtOpen + uniform(random_, 0, m.lotsAtOpen / 10);
  // Multiplying first keeps the division's loss under one rupee: 1200000 lots at 845000 make
  // 101400000000 rupees, printed later as 10140.00.
  b.rupees = b.lots * b.contracts.front().ltp / kLotValueDivisor;
  return books_.emplace(std::string(currency), std::move(b)).first->second;
}

void FeedGenerator::step(Book& b) {
  for (Contract& c : b.contracts) {
    // Pull back towards the settlement once the price strays 1.5% from it,
    // so that a long demo keeps plausible prices.
    const std::int64_t band = c.settlement * 15 / 1000;
    // For a settlement of 845000 the band is 12675, so a price above 857675 is sent down and one
    // below 832325 up.
    const std::int64_t away = c.ltp - c.settlement;
    std::int64_t direction = uniform(random_, 0, 1) == 0 ? -1 : 1;
    if (away > band) direction = -1;
    if (away < -band) direction = 1;
    // Never a zero step: every answer shows some movement.
    c.ltp += direction * uniform(random_, 1, 4) * kTick;
  }
  const std::int64_t traded = uniform(random_, 20, 2000);
  b.lots += traded;
  b.rupees += traded * b.contracts.front().ltp / kLotValueDivisor;
}

std::optional<FeedSections> FeedGenerator::next(std::string_view currency, local_seconds now) {
  if (findMarket(currency) == nullptr) return std::nullopt;
  Book& b = book(currency);
  step(b);

  const local_days day = floor<days>(now);
  const year_month_day today{day};
  const std::vector<year_month_day> dates = expiries(today, static_cast<int>(b.contracts.size()));

  FeedSections out;
  for (std::size_t i = 0; i < b.contracts.size(); ++i) {
    const Contract& c = b.contracts[i];
    const std::int64_t change = c.ltp - c.settlement;
    const char* sign = change > 0 ? "+" : change < 0 ? "-" : "=";
    out.rows.push_back(contractName(currency, dates[i]) + "|" + fixed(c.ltp, kPriceScale, 4) + "|" +
                       fixed(change, kPriceScale, 4) + "|" + sign);
  }
  out.footer = fixed(b.rupees / kRupeesPerHundredthCrore, 100, 2) + "|" + std::to_string(b.lots) +
               "|" + fixed(b.referenceRate, kPriceScale, 4) + "|" + footerDate(today);
  // What is left after cutting to the day is the time since midnight, so the hours stay below 24.
  const hh_mm_ss<seconds> clock{now - day};
  out.time = twoDigits(static_cast<unsigned>(clock.hours().count())) + ":" +
             twoDigits(static_cast<unsigned>(clock.minutes().count())) + ":" +
             twoDigits(static_cast<unsigned>(clock.seconds().count()));
  return out;
}

}  // namespace sim
