/*
 * Keeps elements as a flat list tagged with depth, and answers lookups from it: a name gives its
 * number, the number its first node, and the nodes after that its first child. This works only if
 * nodes arrive in document order.
 */
#include "platform/xmllite/document_nodes.h"

#include <algorithm>

namespace mw::xmllite {

bool DocumentNodes::addElement(std::size_t number, bool empty) {
  if (number >= names_.size()) return false;
  if (firstByName_.empty()) firstByName_.assign(names_.size(), SIZE_MAX);
  // Taken before the push below, so it is the new node's own index.
  if (firstByName_[number] == SIZE_MAX) firstByName_[number] = nodes_.size();
  nodes_.push_back({depth_, static_cast<std::uint32_t>(number), 0, 0});
  ++elements_;
  if (!empty) ++depth_;
  return true;
}

void DocumentNodes::endElement() {
  textOpen_ = false;
  if (depth_ > 0) --depth_;
}

std::optional<XmlElementInfo> DocumentNodes::firstElementByTagName(std::string_view name) const {
  const auto named = std::find(names_.begin(), names_.end(), name);
  if (named == names_.end() || firstByName_.empty()) return std::nullopt;
  const std::size_t at = firstByName_[static_cast<std::size_t>(named - names_.begin())];
  if (at == SIZE_MAX) return std::nullopt;  // a name only seen in an end tag

  XmlElementInfo info;
  const Node& element = nodes_[at];
  // The next node is a child only when one deeper: depths 1, 2 are parent and child, 1, 1
  // siblings.
  if (at + 1 == nodes_.size() || nodes_[at + 1].depth != element.depth + 1) return info;
  info.hasChildNodes = true;
  // The first child's text: a text node's own, or all the text beneath a
  // child element, in document order.
  const Node& child = nodes_[at + 1];
  if (child.name == kText) {
    info.firstChildText.assign(texts_, child.begin, child.end - child.begin);
    return info;
  }
  // Stops at the first node back at the child's depth: for a in <a><b>x<c>y</c></b>z</a> this
  // gathers "xy", not z.
  for (std::size_t i = at + 2; i < nodes_.size() && nodes_[i].depth > child.depth; ++i) {
    if (nodes_[i].name == kText) {
      info.firstChildText.append(texts_, nodes_[i].begin, nodes_[i].end - nodes_[i].begin);
    }
  }
  return info;
}

}  // namespace mw::xmllite
