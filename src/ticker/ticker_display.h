#pragma once

#include <string>

#include "platform/face.h"
#include "support/reporter.h"
#include "ticker/quote_snapshot.h"

namespace mw {

// Puts one contract and one footer panel of the snapshot on the face and
// advances both rotations. Reads the snapshot, never fetches.
class TickerDisplay {
 public:
  TickerDisplay(Face& face, const QuoteSnapshot& snapshot, TickerState& state,
                const std::string& selectedCurrency, const Reporter& report)
      : face_(face),
        snapshot_(snapshot),
        state_(state),
        selectedCurrency_(selectedCurrency),
        report_(report) {}

  // Shows the row at contractIndex and moves to the next row; the last row
  // stays until the feed cycle sets the index back. A row short of fields is
  // shown as far as it goes, logged, and the index is kept.
  void SetContractDetails() noexcept;
  // Shows the panel of footerPhase and moves to the next phase (0, 1, 2, 0).
  void SetFooterDetails() noexcept;

 private:
  void showContract();
  void showFooter();

  Face& face_;
  const QuoteSnapshot& snapshot_;
  TickerState& state_;
  const std::string& selectedCurrency_;
  const Reporter& report_;
};

}  // namespace mw
