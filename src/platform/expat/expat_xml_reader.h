#pragma once

#include "platform/xml_reader.h"

namespace mw {

// Documents read with expat: XML 1.0 with namespaces, as a conforming parser
// reads it; a document type declaration is refused.
class ExpatXmlReader final : public XmlReader {
 public:
  std::unique_ptr<XmlDocument> createDocument() override;
};

}  // namespace mw
