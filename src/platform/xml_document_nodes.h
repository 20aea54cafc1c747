#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/xml_declaration.h"
#include "platform/xml_reader.h"

namespace mw {

// What every XML binding keeps of a document, and how it answers the logic:
// the nodes that its parser reports, in document order, with their depth.
// Both bindings feed the same nodes, so a document reads alike whichever
// parser read it; only whether it is well-formed is the parser's to say.
//
// The nodes are a DOM's: an element; a text node (all character data between
// two other nodes, white space included, with its references replaced); a
// CDATA section (consecutive ones are one); a comment; a processing
// instruction (the declaration is none). The text of a node is the DOM's textContent: a text node's
// or a CDATA section's characters, a comment's, a processing instruction's data, and for an element
// the text and CDATA beneath it, in document order.
//
// Only what can be asked is kept, as the nodes go by: for the first element
// of each name, whether it has a child node and the text of the first one.
// A document of millions of nodes then costs its names and the texts that
// answer, not a record per node; nothing recurses however deep it nests.
class XmlDocumentNodes {
 public:
  enum class Kind : std::uint8_t { Element, Text, CData, Comment, Instruction };

  // Elements nest at most this deep: no document the gadget reads comes
  // near it, and it bounds what a hostile one costs. MSXML 6 and libxml2
  // (Wine's MSXML) stop there by default too.
  static constexpr std::uint32_t kMaxDepth = 256;

  XmlDocumentNodes() = default;
  // The answers point at one another while a document is read: moved whole,
  // never copied.
  XmlDocumentNodes(XmlDocumentNodes&&) noexcept = default;
  XmlDocumentNodes& operator=(XmlDocumentNodes&&) noexcept = default;
  XmlDocumentNodes(const XmlDocumentNodes&) = delete;
  XmlDocumentNodes& operator=(const XmlDocumentNodes&) = delete;

  // An element opens, under the element open last; false, and nothing kept,
  // when it would nest deeper than kMaxDepth: the document is refused.
  [[nodiscard]] bool startElement(std::string_view qualifiedName) {
    if (depth_ == kMaxDepth) return false;
    open_ = false;
    Answer* const firstChildOf = begin(Kind::Element);
    if (firstChildOf != nullptr) ++gathering_;
    const auto [it, first] = answers_.try_emplace(std::string(qualifiedName));
    awaiting_ = first ? &it->second : nullptr;
    openElements_.push_back(firstChildOf);
    ++depth_;
    return true;
  }
  void endElement() {
    open_ = false;
    awaiting_ = nullptr;  // the element had no child node
    current_ = nullptr;
    if (openElements_.empty()) return;
    // The text beneath an element that is the first child of a first of its
    // name ends with it.
    if (Answer* const gathered = openElements_.back()) {
      gathered->end = texts_.size();
      --gathering_;
    }
    openElements_.pop_back();
    --depth_;
  }

  // Character data: pieces in a row make one text node.
  void text(std::string_view piece) {
    if (!open_ || kind_ != Kind::Text) open(Kind::Text);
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
    if (kind == Kind::CData && started_ && kind_ == Kind::CData && kindDepth_ == depth_) return;
    current_ = begin(kind);
  }
  void append(std::string_view piece) {
    const bool characters = kind_ == Kind::Text || kind_ == Kind::CData;
    if (current_ != nullptr && !characters) {
      current_->value.append(piece);
      return;
    }
    if (!characters || (current_ == nullptr && gathering_ == 0)) return;
    texts_.append(piece);
    if (current_ != nullptr) current_->end = texts_.size();
  }
  void close() { open_ = false; }

  std::optional<XmlElementInfo> firstElementByTagName(std::string_view name) const {
    const auto found = answers_.find(std::string(name));
    if (found == answers_.end()) return std::nullopt;
    const Answer& a = found->second;
    XmlElementInfo info;
    info.hasChildNodes = a.hasChildNodes;
    if (!a.hasChildNodes) return info;
    info.firstChildText = a.inTexts ? texts_.substr(a.begin, a.end - a.begin) : a.value;
    return info;
  }

 private:
  // What the first element of a name answers.
  struct Answer {
    bool hasChildNodes = false;
    bool inTexts = true;  // the text is texts_[begin, end), else value
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string value;  // a comment's or a processing instruction's
  };

  // A node of this kind starts at depth_. When it is the first child of an
  // element that waits for one, that element's answer takes its text, and
  // is returned.
  Answer* begin(Kind kind) {
    started_ = true;
    kind_ = kind;
    kindDepth_ = depth_;
    current_ = nullptr;
    Answer* const parent = std::exchange(awaiting_, nullptr);
    if (parent == nullptr) return nullptr;
    parent->hasChildNodes = true;
    parent->inTexts = kind == Kind::Element || kind == Kind::Text || kind == Kind::CData;
    parent->begin = texts_.size();
    parent->end = texts_.size();
    return parent;
  }

  std::unordered_map<std::string, Answer> answers_;  // the first element of each name
  // All character data beneath the elements whose text is gathered, in
  // document order: the text beneath one of them is one stretch of it.
  std::string texts_;
  std::vector<Answer*> openElements_;  // per open element: the answer it gathers for, or null
  std::size_t gathering_ = 0;          // open elements that gather
  Answer* awaiting_ = nullptr;         // the first of a name opened last, with no child yet
  Answer* current_ = nullptr;          // the answer that the open node's text goes to
  std::uint32_t depth_ = 0;
  Kind kind_ = Kind::Element;  // of the node started last
  std::uint32_t kindDepth_ = 0;
  bool started_ = false;  // a node has started
  bool open_ = false;     // the last node takes more pieces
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
