#pragma once

#include <cstdint>
#include <string>

namespace mw {

// What the configuration document names, read once at start.
struct ConfigSettings {
  std::string SITEURL;
  std::string MARKETURL;
  std::string PRURL;
  std::string PCURL;
  std::string CIRCULARSURL;
  std::string EVENTSURL;
  std::string CURRENCYUPDATEURL;
  std::string MWURL;  // the document's text with "?app=kovap" appended
  std::string NEWSURL;
  std::string CHARTURL;
  std::string VERSIONURL;
  std::string MSGURL;
  std::string DOWNLOADURL;
  std::int32_t CONTRACTREFRESHTIME = 0;  // milliseconds
  std::int32_t CONNCHKTIME = 0;          // milliseconds
  std::string DEFAULTCURR;
  std::string logFolder;  // empty until the document has been read
};

}  // namespace mw
