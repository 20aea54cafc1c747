#pragma once

#include "platform/xml_reader.h"

namespace mw {

// Documents read with the system's MSXML 6: XML 1.0 with namespaces, as a
// conforming parser reads it; a document type declaration is refused.
class MsXmlReader final : public XmlReader {
 public:
  std::unique_ptr<XmlDocument> createDocument() override;
};

}  // namespace mw
