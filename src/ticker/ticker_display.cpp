#include "ticker/ticker_display.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/shown_text.h"
#include "support/text.h"

namespace mw {

namespace {

std::string_view piece(const std::vector<std::string_view>& pieces, std::size_t i) {
  if (i >= pieces.size()) throw Failure("Subscript out of range");
  return pieces[i];
}

// The arrow for a direction sign; null when the sign is none of the three.
const char* arrowKey(std::string_view sign) {
  if (sign == "+") return "up";
  if (sign == "-") return "down";
  if (sign == "=") return "equal";
  return nullptr;
}

// A field as its label shows it: the snapshot keeps it whole.
std::string shown(std::string_view field) { return shownText(field, kLabelChars); }

}  // namespace

void TickerDisplay::SetContractDetails() noexcept {
  trapped(report_, "SetContractDetails", [this] { showContract(); });
}

void TickerDisplay::SetFooterDetails() noexcept {
  trapped(report_, "SetFooterDetails", [this] { showFooter(); });
}

void TickerDisplay::showContract() {
  const ContractRows& rows = snapshot_.contractRows;
  const std::int32_t index = state_.contractIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) {
    throw Failure("Subscript out of range");
  }
  // Each caption is set as soon as its field is read: a short row shows what
  // it has before the missing field stops it.
  // The four fields shown, however many the row has.
  const std::vector<std::string_view> fields =
      splitFirst(rows[static_cast<std::size_t>(index)], "|", 4);
  face_.setCaption(Control::lblContract, shown(piece(fields, 0)));
  face_.setCaption(Control::lblLTP, shown(piece(fields, 1)));
  face_.setCaption(Control::lblPriceChange, shown(piece(fields, 2)));
  if (const char* key = arrowKey(piece(fields, 3))) face_.setPicture(Control::imgLTPChange, key);
  face_.setCaption(Control::lblDate, shown(snapshot_.feedTime));

  // No wrap-around: the refresh that falls due after the last row starts
  // the rotation again.
  if (static_cast<std::size_t>(index) + 1 < rows.size()) state_.contractIndex = index + 1;
}

void TickerDisplay::showFooter() {
  const std::string pair = shown("(" + selectedCurrency_ + "INR)");
  switch (state_.footerPhase) {
    case 0:
      face_.setCaption(Control::lblHeading, "Total Value (In Crores)");
      face_.setCaption(Control::lblValue, shown(snapshot_.totalValue));
      face_.setCaption(Control::lblFooterDate, pair);
      state_.footerPhase = 1;
      break;
    case 1:
      face_.setCaption(Control::lblHeading, "Total Volume (In Lots)");
      face_.setCaption(Control::lblValue, shown(snapshot_.totalVolume));
      face_.setCaption(Control::lblFooterDate, pair);
      state_.footerPhase = 2;
      break;
    case 2:
      face_.setCaption(Control::lblHeading, "RBI Reference Rate");
      face_.setCaption(Control::lblValue, shown(snapshot_.referenceRate) + " " + pair);
      // The date shows even where the current look had hidden the label.
      face_.setVisible(Control::lblFooterDate, true);
      face_.setCaption(Control::lblFooterDate, shown(snapshot_.footerDate));
      state_.footerPhase = 0;
      break;
    default:
      break;
  }
}

}  // namespace mw
