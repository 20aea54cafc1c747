#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xml_reader.h"
#include "platform/xmllite/plain_markup.h"

namespace mw::xmllite {

// The elements and text nodes of a document, kept flat in document order with
// their depth, from the nodes that a reader reports for its plain markup
// (plain_markup.h).
// Nothing here recurses, so any depth of nesting is fine.
class DocumentNodes {
 public:
  explicit DocumentNodes(std::vector<std::string> names) : names_(std::move(names)) {}

  // The reader's nodes, in document order. The local name of an element is
  // "d" for the document or "e" and its number; false for any other.
  template <typename Unit>
  bool startElement(const Unit* name, std::size_t length, bool empty);
  void endElement();
  // Text, white space and CDATA: consecutive ones are one text node.
  template <typename Unit>
  void text(const Unit* units, std::size_t count);
  // A comment: the separator between two text nodes.
  void otherNode() { textOpen_ = false; }

  // At least one element: a document without one does not parse.
  bool hasElements() const { return elements_ != 0; }

  std::optional<XmlElementInfo> firstElementByTagName(std::string_view name) const;

 private:
  static constexpr std::uint32_t kText = UINT32_MAX;

  struct Node {
    std::uint32_t depth;
    std::uint32_t name;  // an index of names_, or kText
    std::size_t begin;   // the text's bytes in texts_
    std::size_t end;
  };

  bool addElement(std::size_t number, bool empty);

  std::vector<std::string> names_;
  std::vector<Node> nodes_;
  std::string texts_;
  std::vector<std::size_t> firstByName_;  // node index per name, or SIZE_MAX
  std::size_t elements_ = 0;
  std::uint32_t depth_ = 0;  // open elements, the document's included
  bool textOpen_ = false;
  bool textCut_ = false;  // the open text met a NUL: the rest of it is not kept
};

template <typename Unit>
bool DocumentNodes::startElement(const Unit* name, std::size_t length, bool empty) {
  textOpen_ = false;
  if (depth_ == 0) {
    if (length != 1 || name[0] != 'd' || empty) return false;
    depth_ = 1;
    return true;
  }
  if (length < 2 || length > 20 || name[0] != 'e') return false;
  std::size_t number = 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    number = number * 10 + static_cast<std::size_t>(name[i] - '0');
  }
  return addElement(number, empty);
}

template <typename Unit>
void DocumentNodes::text(const Unit* units, std::size_t count) {
  if (!textOpen_) {
    nodes_.push_back({depth_, kText, texts_.size(), texts_.size()});
    textOpen_ = true;
    textCut_ = false;
  }
  if (!textCut_) textCut_ = !appendValueBytes(units, count, texts_);
  nodes_.back().end = texts_.size();
}

}  // namespace mw::xmllite
