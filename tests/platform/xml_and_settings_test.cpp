#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "harness/temp_dir.h"
#include "platform/expat/expat_xml_reader.h"
#include "platform/posix/posix_services.h"
#include "platform/xml_reader_cases.h"

namespace mw {
namespace {

// The reading that every XML binding shares (platform/xml_reader_cases.h);
// the MSXML binding runs the same table under Wine.
TEST(ExpatXmlReader, ReadsEveryDocumentOfTheSharedTable) {
  ExpatXmlReader reader;
  for (const test::XmlReaderCase& c : test::xmlReaderCases()) {
    EXPECT_EQ(test::mismatch(c, reader), "") << c.name;
  }
  for (const test::XmlReaderCase& c : test::xmlNamespaceCases()) {
    EXPECT_EQ(test::mismatch(c, reader), "") << c.name;
  }
}

// Where expat and Wine's MSXML are known to differ, expat does as listed.
TEST(ExpatXmlReader, ReadsTheKnownDifferencesAsListed) {
  ExpatXmlReader reader;
  for (const test::XmlKnownDifference& d : test::xmlKnownDifferences()) {
    EXPECT_EQ(test::mismatch(test::readAs(d, d.expatReads), reader), "") << d.name;
  }
}

TEST(EnvironmentInternetSettings, ProxyAddressBecomesHostAndPort) {
  const struct {
    const char* address;
    const char* server;
  } cases[] = {
      {"http://proxy.test:3128/", "proxy.test:3128"},
      {"http://user:secret@proxy.test:8080", "proxy.test:8080"},
      {"proxy.test:3128", "proxy.test:3128"},
      {"http://proxy.test", "proxy.test:80"},
      {"https://proxy.test", "proxy.test:443"},
      {"http://[::1]:3128", "[::1]:3128"},
      {"http://[::1]", "[::1]:80"},
      {"https://user:pw@[2001:db8::5]:8443/path", "[2001:db8::5]:8443"},
      {"[fe80::1]:3128", "[fe80::1]:3128"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EnvironmentInternetSettings::serverOf(c.address), c.server) << c.address;
  }
}

TEST(EnvironmentInternetSettings, ReadsTheEnvironmentAtEveryCall) {
  const char* savedLower = std::getenv("http_proxy");
  const char* savedUpper = std::getenv("HTTP_PROXY");
  const std::optional<std::string> lower =
      savedLower ? std::optional<std::string>(savedLower) : std::nullopt;
  const std::optional<std::string> upper =
      savedUpper ? std::optional<std::string>(savedUpper) : std::nullopt;

  EnvironmentInternetSettings settings;
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  EXPECT_FALSE(settings.ReadValue("ProxyEnable").has_value());
  EXPECT_FALSE(settings.ReadValue("ProxyServer").has_value());
  setenv("HTTP_PROXY", "http://upper.test:8000", 1);
  EXPECT_EQ(settings.ReadValue("ProxyEnable"), "1");
  EXPECT_EQ(settings.ReadValue("ProxyServer"), "upper.test:8000");
  setenv("http_proxy", "http://lower.test:3128", 1);
  EXPECT_EQ(settings.ReadValue("ProxyServer"), "lower.test:3128");

  if (lower)
    setenv("http_proxy", lower->c_str(), 1);
  else
    unsetenv("http_proxy");
  if (upper)
    setenv("HTTP_PROXY", upper->c_str(), 1);
  else
    unsetenv("HTTP_PROXY");
}

TEST(PosixProgramInfo, MakesAMissingDataBaseFolderSoThatTheLogCanMakeItsOwn) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  const test::TempDir temp;
  const std::filesystem::path base = temp.path() / "new-account" / ".local" / "share";
  setenv("XDG_DATA_HOME", base.c_str(), 1);

  const std::string folder = PosixProgramInfo().userDataFolder();

  if (previous)
    setenv("XDG_DATA_HOME", previous->c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(folder, (base / "zelora-marketwatch").string());
  EXPECT_TRUE(std::filesystem::is_directory(base));
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace mw
