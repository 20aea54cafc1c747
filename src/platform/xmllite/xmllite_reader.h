#pragma once

#include "platform/xml_reader.h"

namespace mw {

// Documents read with the system's XmlLite, to the same elements and text as
// the pugixml binding reads them (see plain_markup.h for how).
class XmlLiteReader final : public XmlReader {
 public:
  std::unique_ptr<XmlDocument> createDocument() override;
};

}  // namespace mw
