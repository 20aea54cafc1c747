#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mw {

// The contract rows of a feed, kept as the feed's rows section itself: one
// text with "$" between the rows. A feed may carry millions of rows (an empty
// row is one byte), so a row is not a string of its own: what the rows cost
// stays the size of the section, and a row is read where it lies when it is
// shown. No row contains "$".
class ContractRows {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const;
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    friend class ContractRows;
    const_iterator(std::string_view text, std::size_t offset, std::size_t index)
        : text_(text), offset_(offset), index_(index) {}

    std::string_view text_;
    std::size_t offset_ = 0;  // where the row at index_ starts in text_
    std::size_t index_ = 0;
  };

  ContractRows() = default;
  ContractRows(const ContractRows&) = default;
  ContractRows& operator=(const ContractRows&) = default;
  // A moved-from list holds no rows.
  ContractRows(ContractRows&& other) noexcept { *this = std::move(other); }
  ContractRows& operator=(ContractRows&& other) noexcept;
  // The rows given, each without "$".
  ContractRows(std::initializer_list<std::string_view> rows);
  ContractRows(const std::vector<std::string>& rows);  // NOLINT: a list of rows is rows

  // The rows of a feed's rows section: n "$" give n + 1 rows, empty rows
  // included; an empty section gives none.
  static ContractRows fromSection(std::string_view section);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The row at `index` (below size()). Reading the rows in order, as the
  // rotation does, costs each row's own length; going back starts over.
  std::string_view operator[](std::size_t index) const;

  const_iterator begin() const { return {text_, 0, 0}; }
  const_iterator end() const { return {text_, text_.size(), count_}; }

  friend bool operator==(const ContractRows& a, const ContractRows& b) {
    return a.count_ == b.count_ && a.text_ == b.text_;
  }
  friend bool operator==(const ContractRows& rows, const std::vector<std::string>& list);

 private:
  void add(std::string_view row);

  std::string text_;
  std::size_t count_ = 0;
  // Where the last row read starts: the rotation reads the next one.
  mutable std::size_t cursorOffset_ = 0;
  mutable std::size_t cursorIndex_ = 0;
};

}  // namespace mw
