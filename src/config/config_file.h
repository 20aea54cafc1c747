#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/config_settings.h"
#include "config/internet_access.h"
#include "platform/background_work.h"
#include "platform/message_box.h"
#include "platform/xml_reader.h"
#include "support/error_log.h"

namespace mw {

// Reads the configuration document once at start into ConfigSettings.
class ConfigFile {
 public:
  struct Context {
    InternetAccess& access;
    XmlReader& xml;
    // Where the document is read: one of megabytes keeps a reader busy for
    // longer than the window's thread may be.
    BackgroundWork& background;
    MessageBox& messageBox;
    ErrorLog& log;
    std::string configUrl;
    // The program's folder as the log's folder (see docs/architecture.md).
    std::string programFolder;
    ConfigSettings& settings;
    std::string& selectedCurrency;
    // Runs the start-up sequence again when the user asks for a retry.
    std::function<void()> retryStartup;
    // Whether the program is being ended: a termination that came while the
    // dialog waited may close it as if with No.
    std::function<bool()> programEnding;
    // Ends the program as a termination does, when the dialog went without
    // an answer.
    std::function<void()> endProgram;
  };

  explicit ConfigFile(Context context)
      : c_(std::move(context)), reading_(c_.background.createTask()) {}

  // Fetches and reads the document, then completes into `done`: true when
  // all 17 elements were found. A document that cannot be had offers the
  // user a retry. Never raises.
  void ReadConfigFile(std::function<void(bool)> done) noexcept;
  // Drops a reading of the document in flight: its completion never runs.
  void cancel() noexcept { reading_->cancel(); }

  static constexpr const char* kFailureText =
      "Config setting not found, please try again. Please check the internet connection, "
      "close the application and run it again.";
  static constexpr const char* kFailureTitle = "Corvane Stock Exchange Ltd.";

 private:
  // Reads the document off the window's thread, then its elements on it.
  void read(std::string body, std::function<void(bool)> done);
  void parse(const XmlDocument& doc);
  // The log line of a document that could not be had or read.
  void failed(const std::string& description);
  // The failure dialog: Yes runs the start-up again, No logs, no answer (a
  // termination) ends the program without a line. Gives false.
  bool offerRetry() noexcept;

  Context c_;
  std::unique_ptr<BackgroundTask> reading_;
};

// A period of the document as a signed 32-bit integer: blanks around the
// number allowed, fractions to the nearest (halves to even). Raises otherwise.
std::int32_t periodValue(const std::string& text);

}  // namespace mw
