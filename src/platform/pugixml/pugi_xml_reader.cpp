#include "platform/pugixml/pugi_xml_reader.h"

#include <pugixml.hpp>

namespace mw {

namespace {

// The text of a node as a DOM reader gives it: for an element, all the text
// beneath it, in document order. Walked without recursion, so that a deeply
// nested document cannot exhaust the stack.
std::string nodeText(const pugi::xml_node& node) {
  if (node.type() != pugi::node_element) return node.value();
  std::string text;
  pugi::xml_node n = node.first_child();
  while (n) {
    if (n.type() == pugi::node_element && n.first_child()) {
      n = n.first_child();
      continue;
    }
    if (n.type() != pugi::node_element) text += n.value();
    while (!n.next_sibling()) {
      n = n.parent();
      if (n == node) return text;
    }
    n = n.next_sibling();
  }
  return text;
}

class PugiXmlDocument final : public XmlDocument {
 public:
  bool loadXml(const std::string& text) override {
    doc_.reset();
    // Keep white space in text as the document has it: a value is stored as sent.
    const pugi::xml_parse_result r =
        doc_.load_buffer(text.data(), text.size(),
                         pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!r) doc_.reset();
    return static_cast<bool>(r);
  }

  std::optional<XmlElementInfo> firstElementByTagName(const std::string& name) const override {
    // Document order is a depth-first walk from the document node.
    pugi::xml_node found = doc_.find_node([&](const pugi::xml_node& n) {
      return n.type() == pugi::node_element && name == n.name();
    });
    if (!found) return std::nullopt;
    XmlElementInfo info;
    const pugi::xml_node first = found.first_child();
    info.hasChildNodes = static_cast<bool>(first);
    if (first) info.firstChildText = nodeText(first);
    return info;
  }

 private:
  pugi::xml_document doc_;
};

}  // namespace

std::unique_ptr<XmlDocument> PugiXmlReader::createDocument() {
  return std::make_unique<PugiXmlDocument>();
}

}  // namespace mw
