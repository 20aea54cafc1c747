#pragma once

#include <cstdint>
#include <string>

#include "ticker/contract_rows.h"

namespace mw {

// The last parsed feed response.
struct QuoteSnapshot {
  ContractRows contractRows;  // raw rows, "|"-separated fields
  std::string totalValue;
  std::string totalVolume;
  std::string referenceRate;
  std::string footerDate;
  std::string feedTime;
};

// Where the two rotations stand and the contract period in effect.
struct TickerState {
  std::int32_t contractIndex = 0;   // row shown next
  std::int32_t footerPhase = 0;     // 0 value, 1 volume, 2 reference rate
  std::int32_t contractPeriod = 0;  // milliseconds
};

}  // namespace mw
