// The XmlLite reader against the table that the pugixml binding's test also
// runs (platform/xml_reader_cases.h): the two must read every document alike.
#include "platform/xmllite/xmllite_reader.h"

#include <gtest/gtest.h>

#include "platform/xml_reader_cases.h"

namespace mw {
namespace {

TEST(XmlLiteReader, ReadsEveryDocumentOfTheSharedTable) {
  XmlLiteReader reader;
  for (const test::XmlReaderCase& c : test::xmlReaderCases()) {
    EXPECT_EQ(test::mismatch(c, reader), "") << c.name;
  }
}

}  // namespace
}  // namespace mw
