/*
 * Holds all rows in one string and finds a row's end by searching for the next "$". Iterators and
 * the subscript share this walk, a position being a byte offset paired with a row index. The row
 * count is kept beside the text because an empty text can mean no rows or one empty row.
 */
#include "ticker/contract_rows.h"

#include <algorithm>

#include "platform/failure.h"

namespace mw {

namespace {
constexpr char kRowDelimiter = '$';
}  // namespace

std::string_view ContractRows::const_iterator::operator*() const {
  const std::size_t at = text_.find(kRowDelimiter, offset_);
  return text_.substr(offset_,
                      at == std::string_view::npos ? std::string_view::npos : at - offset_);
}

ContractRows::const_iterator& ContractRows::const_iterator::operator++() {
  const std::size_t at = text_.find(kRowDelimiter, offset_);
  // In "a$" the empty row 1 starts at 2, the same offset the end has, so only the index tells them
  // apart.
  offset_ = at == std::string_view::npos ? text_.size() : at + 1;
  ++index_;
  return *this;
}

ContractRows::ContractRows(std::initializer_list<std::string_view> rows) {
  for (std::string_view row : rows) add(row);
}

ContractRows::ContractRows(const std::vector<std::string>& rows) {
  for (const std::string& row : rows) add(row);
}

void ContractRows::add(std::string_view row) {
  if (row.find(kRowDelimiter) != std::string_view::npos) throw Failure("A row holds a \"$\"");
  // Testing the count instead of the text keeps a leading empty row: "" then "a" gives "$a".
  if (count_ > 0) text_ += kRowDelimiter;
  text_ += row;
  ++count_;
}

ContractRows ContractRows::fromSection(std::string_view section) {
  ContractRows rows;
  if (section.empty()) return rows;
  rows.text_ = std::string(section);
  rows.count_ =
      static_cast<std::size_t>(std::count(section.begin(), section.end(), kRowDelimiter)) + 1;
  return rows;
}

ContractRows& ContractRows::operator=(ContractRows&& other) noexcept {
  text_ = std::exchange(other.text_, std::string());
  // Without this reset the emptied source would still report its old rows.
  count_ = std::exchange(other.count_, 0);
  cursorOffset_ = std::exchange(other.cursorOffset_, 0);
  cursorIndex_ = std::exchange(other.cursorIndex_, 0);
  return *this;
}

std::string_view ContractRows::operator[](std::size_t index) const {
  if (index >= count_) throw Failure("Subscript out of range");
  const_iterator at =
      cursorIndex_ <= index ? const_iterator(text_, cursorOffset_, cursorIndex_) : begin();
  while (at.index_ < index) ++at;
  // Saved as an offset, the position also holds in a copied list.
  cursorOffset_ = at.offset_;
  cursorIndex_ = at.index_;
  return *at;
}

bool operator==(const ContractRows& rows, const std::vector<std::string>& list) {
  // Sizes are compared first because std::equal reads one list entry per row.
  return rows.size() == list.size() && std::equal(rows.begin(), rows.end(), list.begin());
}

}  // namespace mw
