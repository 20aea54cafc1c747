#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One answer of the quote feed, kept in its three sections so that a fault can
// drop or empty one of them.
struct FeedSections {
  std::vector<std::string> rows;  // contract|ltp|change|sign
  std::string footer;             // totalValue|totalVolume|rbiRate|footerDate
  std::string time;               // HH:MM:SS

  // The rows joined by "$".
  std::string rowsText() const;
  // rowsText(), "#", footer, "#", time.
  std::string text() const;
};

// Plays the exchange's price engine: every call moves the quoted currency's
// contracts one random step and adds some trades to the day's totals.
// Prices are held in ten-thousandths of a rupee so that the change and its
// sign always agree with the printed prices.
class FeedGenerator {
 public:
  explicit FeedGenerator(std::uint64_t seed);

  // The next quote of the currency at the given local time; nothing for a
  // currency the exchange does not quote.
  std::optional<FeedSections> next(std::string_view currency, std::chrono::local_seconds now);

  // The number of contracts quoted for the currency (0 when unknown).
  static int contractCount(std::string_view currency);

  // Expiry dates of the next `count` monthly contracts traded on `today`: two
  // working days before the month's last working day, this month's first
  // unless it has already expired.
  static std::vector<std::chrono::year_month_day> expiries(std::chrono::year_month_day today,
                                                           int count);

 private:
  struct Contract {
    std::int64_t settlement = 0;  // previous day's settlement price
    std::int64_t ltp = 0;
  };
  struct Book {
    std::vector<Contract> contracts;
    std::int64_t lots = 0;    // total volume traded today
    std::int64_t rupees = 0;  // total value traded today
    std::int64_t referenceRate = 0;
  };

  Book& book(std::string_view currency);
  void step(Book& b);

  std::mt19937_64 random_;
  std::map<std::string, Book, std::less<>> books_;
};

}  // namespace sim
