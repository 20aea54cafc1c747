#include "platform/expat/expat_xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/xml_document_nodes.h"

namespace mw {

namespace {

// Expat names an element of a namespace "URI<sep>local<sep>prefix" (the
// prefix only when it has one); no byte of UTF-8 text is 0xFF.
constexpr XML_Char kSeparator = '\xFF';

// The name as the document spells it: prefix:local, or local.
std::string qualifiedName(std::string_view expanded) {
  const std::size_t first = expanded.find(kSeparator);
  if (first == std::string_view::npos) return std::string(expanded);
  const std::string_view rest = expanded.substr(first + 1);
  const std::size_t second = rest.find(kSeparator);
  if (second == std::string_view::npos) return std::string(rest);
  std::string name(rest.substr(second + 1));
  name += ':';
  name += rest.substr(0, second);
  return name;
}

struct FreeParser {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// One reading of one document: expat's handlers fill the nodes.
class Reading {
 public:
  // The body is UTF-8, as its declaration (if any) says: the shared check
  // has refused every other (xml_declaration.h).
  Reading() : parser_(XML_ParserCreateNS("UTF-8", kSeparator)) {}

  std::optional<XmlDocumentNodes> read(std::string_view text) {
    XML_Parser p = parser_.get();
    if (p == nullptr) return std::nullopt;
    XML_SetUserData(p, this);
    XML_SetReturnNSTriplet(p, 1);
    XML_SetElementHandler(p, &Reading::start, &Reading::end);
    XML_SetCharacterDataHandler(p, &Reading::characters);
    XML_SetCdataSectionHandler(p, &Reading::startCData, &Reading::endCData);
    XML_SetCommentHandler(p, &Reading::comment);
    XML_SetProcessingInstructionHandler(p, &Reading::instruction);
    // No document type: it is what entity expansion and external subsets
    // come through, and no document the gadget reads has one.
    XML_SetStartDoctypeDeclHandler(p, &Reading::documentType);

    // XML_Parse takes an int's worth at a time.
    do {
      const std::size_t piece = std::min<std::size_t>(text.size(), INT_MAX / 2);
      const bool last = piece == text.size();
      if (XML_Parse(p, text.data(), static_cast<int>(piece), last ? XML_TRUE : XML_FALSE) !=
          XML_STATUS_OK) {
        return std::nullopt;
      }
      text.remove_prefix(piece);
    } while (!text.empty());
    return std::move(nodes_);
  }

 private:
  static Reading& of(void* self) { return *static_cast<Reading*>(self); }

  static void XMLCALL start(void* self, const XML_Char* name, const XML_Char**) {
    Reading& r = of(self);
    if (!r.nodes_.startElement(qualifiedName(name))) XML_StopParser(r.parser_.get(), XML_FALSE);
  }
  static void XMLCALL end(void* self, const XML_Char*) { of(self).nodes_.endElement(); }
  static void XMLCALL characters(void* self, const XML_Char* s, int length) {
    Reading& r = of(self);
    const std::string_view piece(s, static_cast<std::size_t>(length));
    if (r.inCData_) {
      r.nodes_.append(piece);
    } else {
      r.nodes_.text(piece);
    }
  }
  static void XMLCALL startCData(void* self) {
    Reading& r = of(self);
    r.inCData_ = true;
    r.nodes_.open(XmlDocumentNodes::Kind::CData);
  }
  static void XMLCALL endCData(void* self) {
    Reading& r = of(self);
    r.inCData_ = false;
    r.nodes_.close();
  }
  static void XMLCALL comment(void* self, const XML_Char* data) {
    of(self).nodes_.node(XmlDocumentNodes::Kind::Comment, data);
  }
  static void XMLCALL instruction(void* self, const XML_Char*, const XML_Char* data) {
    of(self).nodes_.node(XmlDocumentNodes::Kind::Instruction, data);
  }
  static void XMLCALL documentType(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                   int) {
    XML_StopParser(of(self).parser_.get(), XML_FALSE);
  }

  std::unique_ptr<XML_ParserStruct, FreeParser> parser_;
  XmlDocumentNodes nodes_;
  bool inCData_ = false;
};

std::optional<XmlDocumentNodes> parse(std::string_view text) { return Reading().read(text); }

}  // namespace

std::unique_ptr<XmlDocument> ExpatXmlReader::createDocument() {
  return std::make_unique<XmlNodesDocument>(&parse);
}

}  // namespace mw
