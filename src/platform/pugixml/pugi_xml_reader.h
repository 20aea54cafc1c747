#pragma once

#include "platform/xml_reader.h"

namespace mw {

class PugiXmlReader final : public XmlReader {
 public:
  std::unique_ptr<XmlDocument> createDocument() override;
};

}  // namespace mw
