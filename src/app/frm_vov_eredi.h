#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/dragging.h"
#include "app/gadget_menu.h"
#include "app/tray_state.h"
#include "config/config_file.h"
#include "config/config_settings.h"
#include "config/internet_access.h"
#include "config/server_notices.h"
#include "platform/platform.h"
#include "support/error_log.h"
#include "support/reporter.h"
#include "support/shell_open.h"
#include "support/startup_cleanup.h"
#include "ticker/quote_ticker.h"

namespace mw {

// Settings of the build that the window needs.
struct BuildSettings {
  std::string configUrl;
  std::string siteCaption;
  int versionMajor = 0;
  int versionMinor = 0;
  int versionRevision = 0;
};

// The gadget's one window: it owns all state for its whole life, runs the
// start-up sequence and hands every event of the face to the part that owns it.
class frmVovEredi final : public WindowEvents {
 public:
  static constexpr const char* kAppTitle = "ZELORA VOVEREDI";

  frmVovEredi(const Platform& platform, BuildSettings build);
  ~frmVovEredi() override;

  // The start-up sequence, run once when the window is loaded.
  void Form_Load() noexcept;

  // WindowEvents
  void onClick(Control control) override;
  void onMouseDown(Control control, std::int16_t button, std::int16_t shift, float x,
                   float y) override;
  void onMouseMove(Control control, std::int16_t button, std::int16_t shift, float x,
                   float y) override;
  void onMouseUp(Control control, std::int16_t button, std::int16_t shift, float x,
                 float y) override;
  void Form_MouseMove(std::int16_t button, std::int16_t shift, float x, float y) override;
  void onDisplayChange() override;
  void Form_QueryUnload() override;
  void Form_Unload() override;
  void Form_Terminate() override;

  // A later start of the program asked this one to come to the front.
  void activate() noexcept;

  // Ends the program: the timers stop, no fetch completes any more and the
  // window is unloaded.
  void unload() noexcept;
  // A failure that escaped a handler of the window system: a fault, written
  // to the program's log as the start-up's failures are.
  void reportUncaught(const std::string& where, const std::string& what) const noexcept {
    reportProgram_(where, what);
  }
  // The program ended because the configuration could not be read.
  bool configurationUnread() const { return configurationUnread_; }

  const ConfigSettings& settings() const { return config_; }
  const Rect& taskbarRect() const { return taskbarRect_; }
  const std::string& programFolder() const { return programFolder_; }
  PopupMenuObject* menu() const { return cP_.get(); }

 private:
  template <class Step>
  void loadStep(int run, Step&& step) noexcept;
  void placeAndReadConfiguration(int run);
  void startFeed(int run);
  // The start-up sequence of that run has returned, however it ended: the
  // inputs it held are handled now.
  void startupReturned(int run) noexcept;
  // The start-up's last show and its second feed have both come: whichever
  // is second returns the sequence.
  void startupStepDone(int run) noexcept;
  // An input that needs the menu: held while the start-up runs (it builds
  // the menu only at its end), else run at once.
  void needsMenu(std::function<void()> input);
  void placeAboveTaskbar();
  void createPopupMenu();

  Platform p_;
  BuildSettings build_;

  ErrorLog log_;
  std::string programFolder_;
  ConfigSettings config_;
  std::string selectedCurrency_;
  Rect taskbarRect_;
  std::unique_ptr<PopupMenuObject> cP_;
  Reporter report_;         // to logFolder
  Reporter reportProgram_;  // to the program's folder

  // Each fetcher has a transfer of its own, so that no fetch can cancel
  // another's: the start-up sequence fetches the documents, the ticker the
  // feed.
  std::unique_ptr<HttpTransfer> documentTransfer_;
  std::unique_ptr<HttpTransfer> feedTransfer_;
  InternetAccess documentAccess_;
  InternetAccess feedAccess_;
  ConfigFile configFile_;
  ServerNotices notices_;
  StartupCleanup cleanup_;
  QuoteTicker ticker_;
  TrayState tray_;
  ShellOpen shellOpen_;
  GadgetMenu menu_;
  Dragging drag_;

  int startupRuns_ = 0;
  bool startupRunning_ = false;
  // The last currency click made while the start-up ran: the sequence
  // finishes first, as if the click had waited in the event queue.
  std::optional<Control> heldClick_;
  // The last input that needs the menu (the minimise image, the tray icon's
  // left click or double click) made while the start-up ran; it is applied
  // after the held currency click.
  std::function<void()> heldMenuInput_;
  int startupStepsOwed_ = 0;  // of the last show and the second feed
  bool trayAdded_ = false;
  bool unloaded_ = false;
  bool configurationUnread_ = false;
  bool placed_ = false;  // the start-up has placed the window above the taskbar
};

// The program's folder when the user can write there, else the per-user
// application data folder: an installed gadget must not lose its log.
std::string chooseLogFolder(const ProgramInfo& program);

}  // namespace mw
