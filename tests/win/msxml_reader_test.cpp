// The MSXML reader against the table that the expat binding's test also
// runs (platform/xml_reader_cases.h): the two must read every document alike.
#include "platform/msxml/msxml_reader.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "platform/win32/support/wine.h"
#include "platform/xml_reader_cases.h"

namespace mw {
namespace {

TEST(MsXmlReader, ReadsEveryDocumentOfTheSharedTable) {
  MsXmlReader reader;
  std::vector<test::XmlReaderCase> cases = test::xmlReaderCases();
  if (win32::underWine()) {
    std::printf("Wine's MSXML does not check namespace prefixes: their cases run on Windows\n");
  } else {
    for (test::XmlReaderCase& c : test::xmlNamespaceCases()) cases.push_back(std::move(c));
  }
  for (const test::XmlReaderCase& c : cases) {
    EXPECT_EQ(test::mismatch(c, reader), "") << c.name;
  }
}

// Where Wine's MSXML and expat are known to differ, Wine's does as listed;
// what MSXML makes of them on Windows itself is not measured yet.
TEST(MsXmlReader, ReadsTheKnownDifferencesAsListedUnderWine) {
  if (!win32::underWine()) GTEST_SKIP() << "listed for Wine's MSXML";
  MsXmlReader reader;
  for (const test::XmlKnownDifference& d : test::xmlKnownDifferences()) {
    EXPECT_EQ(test::mismatch(test::readAs(d, d.wineMsXmlReads), reader), "") << d.name;
  }
}

// The configuration is read once; MSXML, and the MSXML 3 that Wine's MSXML 6
// hands its work to, must not stay loaded for the program's life.
TEST(MsXmlReader, LetsMsXmlGoOnceTheDocumentIsRead) {
  ASSERT_EQ(GetModuleHandleW(L"msxml6.dll"), nullptr) << "still loaded from an earlier reading";
  MsXmlReader reader;
  const std::unique_ptr<XmlDocument> document = reader.createDocument();
  ASSERT_TRUE(document->loadXml("<mwconfig><period>x</period></mwconfig>"));
  EXPECT_EQ(GetModuleHandleW(L"msxml6.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(L"msxml3.dll"), nullptr);
}

}  // namespace
}  // namespace mw
