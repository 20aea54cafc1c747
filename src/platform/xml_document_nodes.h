#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xml_declaration.h"
#include "platform/xml_reader.h"

namespace mw {

// What every XML binding keeps of a document, and how it answers the logic:
// the nodes that its parser reports, in document order, kept flat with their
// depth, so that neither reading nor answering recurses however deep the
// document nests. Both bindings feed the same nodes, so a document reads
// alike whichever parser read it; only whether it is well-formed is the
// parser's to say.
//
// The nodes are a DOM's: an element; a text node (all character data between
// two other nodes, white space included, with its references replaced); a
// CDATA section (consecutive ones are one); a comment; a processing
// instruction (the declaration is none). The text of a node is the DOM's textContent: a text node's
// or a CDATA section's characters, a comment's, a processing instruction's data, and for an element
// the text and CDATA beneath it, in document order.
class XmlDocumentNodes {
 public:
  enum class Kind : std::uint8_t { Element, Text, CData, Comment, Instruction };

  // Elements nest at most this deep: no document the gadget reads comes
  // near it, and it bounds what a hostile one costs. MSXML 6 and libxml2
  // (Wine's MSXML) stop there by default too.
  static constexpr std::uint32_t kMaxDepth = 256;

  // An element opens, under the element open last; false, and nothing kept,
  // when it would nest deeper than kMaxDepth: the document is refused.
  [[nodiscard]] bool startElement(std::string_view qualifiedName) {
    if (depth_ == kMaxDepth) return false;
    open_ = false;
    firstByName_.try_emplace(std::string(qualifiedName), nodes_.size());
    nodes_.push_back({depth_, Kind::Element, texts_.size(), texts_.size()});
    ++depth_;
    return true;
  }
  void endElement() {
    open_ = false;
    if (depth_ > 0) --depth_;
  }

  // Character data: pieces in a row make one text node.
  void text(std::string_view piece) {
    if (!open_ || nodes_.back().kind != Kind::Text) open(Kind::Text);
    append(piece);
  }
  // A node of another kind, whole.
  void node(Kind kind, std::string_view value) {
    open(kind);
    append(value);
    open_ = false;
  }
  // A node of another kind whose value comes in pieces (a CDATA section, for
  // a parser that reports its characters as character data). A CDATA
  // section right after another one goes on with it: splitting one in two
  // is how a document puts "]]>" into CDATA.
  void open(Kind kind) {
    open_ = true;
    if (kind == Kind::CData && !nodes_.empty() && nodes_.back().kind == Kind::CData &&
        nodes_.back().depth == depth_) {
      return;
    }
    nodes_.push_back({depth_, kind, texts_.size(), texts_.size()});
  }
  void append(std::string_view piece) {
    texts_.append(piece);
    nodes_.back().end = texts_.size();
  }
  void close() { open_ = false; }

  std::optional<XmlElementInfo> firstElementByTagName(std::string_view name) const {
    const auto found = firstByName_.find(std::string(name));
    if (found == firstByName_.end()) return std::nullopt;
    const std::size_t at = found->second;
    XmlElementInfo info;
    if (at + 1 == nodes_.size() || nodes_[at + 1].depth != nodes_[at].depth + 1) return info;
    info.hasChildNodes = true;
    const Node& child = nodes_[at + 1];
    if (child.kind != Kind::Element) {
      info.firstChildText = value(child);
      return info;
    }
    for (std::size_t i = at + 2; i < nodes_.size() && nodes_[i].depth > child.depth; ++i) {
      if (nodes_[i].kind == Kind::Text || nodes_[i].kind == Kind::CData) {
        info.firstChildText += value(nodes_[i]);
      }
    }
    return info;
  }

 private:
  struct Node {
    std::uint32_t depth;
    Kind kind;
    std::size_t begin;  // the node's value in texts_
    std::size_t end;
  };

  std::string_view value(const Node& n) const {
    return std::string_view(texts_).substr(n.begin, n.end - n.begin);
  }

  std::vector<Node> nodes_;
  std::string texts_;
  std::unordered_map<std::string, std::size_t> firstByName_;  // the node of each name's first
  std::uint32_t depth_ = 0;
  bool open_ = false;  // the last node takes more pieces
};

// A document as both bindings keep it: what their parser read, or nothing
// when the text is not well-formed. The byte-order mark, the encoding and the
// declaration are checked here, before the parser sees the text
// (xml_declaration.h), which the parser then gets without its mark.
class XmlNodesDocument final : public XmlDocument {
 public:
  using Parse = std::optional<XmlDocumentNodes> (*)(std::string_view text);
  explicit XmlNodesDocument(Parse parse) : parse_(parse) {}

  bool loadXml(const std::string& text) override {
    nodes_.reset();
    if (const std::optional<std::string_view> body = xmlTextToParse(text)) nodes_ = parse_(*body);
    return nodes_.has_value();
  }
  std::optional<XmlElementInfo> firstElementByTagName(const std::string& name) const override {
    if (!nodes_) return std::nullopt;
    return nodes_->firstElementByTagName(name);
  }

 private:
  Parse parse_;
  std::optional<XmlDocumentNodes> nodes_;
};

}  // namespace mw
