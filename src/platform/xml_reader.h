#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/noncopyable.h"

namespace mw {

// What the logic learns of one element of a document.
struct XmlElementInfo {
  bool hasChildNodes = false;
  std::string firstChildText;  // the text of the first child node
};

class XmlDocument : public Interface {
 public:
  // Loads a document from text; false (and an empty document) when it does not parse.
  virtual bool loadXml(const std::string& text) = 0;
  // The first element of that name anywhere in the document, in document order.
  virtual std::optional<XmlElementInfo> firstElementByTagName(const std::string& name) const = 0;
};

class XmlReader : public Interface {
 public:
  virtual std::unique_ptr<XmlDocument> createDocument() = 0;
};

}  // namespace mw
