#include "app/frm_vov_eredi.h"

#include <utility>

#include "app/placement.h"
#include "platform/failure.h"
#include "support/text.h"

namespace mw {

std::string chooseLogFolder(const ProgramInfo& program) {
  const std::string exeFolder = program.executableFolder();
  if (program.folderWritable(exeFolder)) return exeFolder;
  return program.userDataFolder();
}

frmVovEredi::frmVovEredi(const Platform& platform, BuildSettings build)
    : p_(platform),
      build_(std::move(build)),
      log_(p_.fileSystem, p_.clock),
      programFolder_(chooseLogFolder(p_.program)),
      report_(log_, config_.logFolder),
      reportProgram_(log_, programFolder_),
      documentTransfer_(p_.http.createTransfer(HttpTransfer::kDocumentTimeout)),
      feedTransfer_(p_.http.createTransfer(HttpTransfer::kFeedTimeout)),
      documentAccess_(p_.internetSettings, *documentTransfer_),
      feedAccess_(p_.internetSettings, *feedTransfer_),
      configFile_(ConfigFile::Context{documentAccess_, p_.xml, p_.background, p_.messageBox, log_,
                                      build_.configUrl, programFolder_, config_, selectedCurrency_,
                                      [this] { Form_Load(); }, [this] { return unloaded_; },
                                      [this] { unload(); }}),
      notices_(documentAccess_, p_.messageBox, p_.shell, config_, report_,
               versionText(build_.versionMajor, build_.versionMinor, build_.versionRevision)),
      cleanup_(p_.fileSystem, p_.userName, report_),
      ticker_(p_.face, p_.timers, feedAccess_, config_, selectedCurrency_, report_),
      tray_(p_.window, p_.tray, cP_, report_),
      shellOpen_(p_.shell, p_.program.executableName()),
      menu_(GadgetMenu::Context{p_.window, p_.face, p_.shell, shellOpen_, cP_, tray_, config_,
                                report_, build_.siteCaption,
                                "Version " + versionText(build_.versionMajor, build_.versionMinor,
                                                         build_.versionRevision),
                                [this] { unload(); }}),
      drag_(p_.window, cP_, taskbarRect_, report_) {}

frmVovEredi::~frmVovEredi() { ticker_.stop(); }

void frmVovEredi::placeAboveTaskbar() {
  taskbarRect_ = p_.window.taskbarRect();
  const float bottom = placement::bottomLimit(p_.window, taskbarRect_);
  p_.window.setLeft(placement::rightLimit(p_.window));
  p_.window.setTop(bottom);
  placed_ = true;
}

void frmVovEredi::createPopupMenu() {
  cP_ = p_.menus.createPopupMenu();
  if (!cP_) throw Failure("The popup menu object could not be created");
  cP_->setClickHandler([this](std::int32_t item) { menu_.cP_Click(item); });
  cP_->OwnerWindow(p_.window.handle());
  cP_->IconList(p_.face.ilsIcons16());
  cP_->Setting2(1);
  menu_.createMenus();
  cP_->Setting1(PopupMenuObject::kTrue);
  cP_->Setting3(0);
}

void frmVovEredi::Form_Load() noexcept {
  const int run = ++startupRuns_;
  startupRunning_ = true;
  loadStep(run, [&] {
    if (p_.singleInstance.previousInstanceRunning()) {
      // A second instance brings the first to the front and ends, whether or
      // not the request reached it.
      try {
        p_.singleInstance.activate(kAppTitle);
      } catch (const std::exception& e) {
        reportProgram_("Form_Load()", e.what());
      }
      unload();
      return;
    }
    cleanup_.DeleteStartUpFolderFiles();
    p_.window.setAppTitle(kAppTitle);
    ticker_.OnLoadControls([this, run] { loadStep(run, [&] { placeAndReadConfiguration(run); }); });
  });
}

// Each step of the start-up that follows a fetch runs when the fetch has
// completed, under the sequence's one failure trap. An unload in between, or
// a repeated start-up that took over, ends the sequence there; a failure
// ends it where it was.
template <class Step>
void frmVovEredi::loadStep(int run, Step&& step) noexcept {
  if (unloaded_ || run != startupRuns_) return;
  try {
    std::forward<Step>(step)();
  } catch (...) {
    reportProgram_("Form_Load()", describe(std::current_exception()));
    startupReturned(run);
  }
}

void frmVovEredi::startupReturned(int run) noexcept {
  if (unloaded_ || run != startupRuns_ || !startupRunning_) return;
  startupRunning_ = false;
  if (const std::optional<Control> held = std::exchange(heldClick_, std::nullopt)) {
    ticker_.onCurrencyClick(*held);
  }
  // The inputs trap their own failures (under their own names), as when
  // they come after the start-up.
  if (const std::function<void()> held = std::exchange(heldMenuInput_, nullptr)) {
    if (!unloaded_) held();
  }
}

void frmVovEredi::startupStepDone(int run) noexcept {
  if (run == startupRuns_ && --startupStepsOwed_ == 0) startupReturned(run);
}

void frmVovEredi::needsMenu(std::function<void()> input) {
  if (startupRunning_) {
    heldMenuInput_ = std::move(input);
  } else {
    input();
  }
}

void frmVovEredi::placeAndReadConfiguration(int run) {
  p_.window.makeTopmost();
  placeAboveTaskbar();
  p_.window.show();
  p_.window.repaint();
  if (!trayAdded_) {
    tray_.addIcon();
    trayAdded_ = true;
  }
  configFile_.ReadConfigFile([this, run](bool read) {
    if (unloaded_) return;
    if (!read) {
      // After a retry the repeated start-up's outcome stands, whatever it was.
      if (startupRuns_ == run) {
        configurationUnread_ = true;
        unload();
      }
      return;
    }
    loadStep(run, [&] {
      notices_.ShowServerMessage([this, run] {
        loadStep(run, [&] {
          notices_.CheckForNewVersion([this, run] {
            loadStep(run, [&] {
              ticker_.OnLoadControls([this, run] { loadStep(run, [&] { startFeed(run); }); });
            });
          });
        });
      });
    });
  });
}

void frmVovEredi::startFeed(int run) {
  createPopupMenu();
  ticker_.setCheckConnectionPeriod(config_.CONNCHKTIME);
  // The feed may complete before the show below: the held inputs wait for
  // both, as they would have waited for the whole sequence.
  startupStepsOwed_ = 2;
  ticker_.StartQuoteFeed("Form_Load()", [this, run] { startupStepDone(run); });
  p_.window.show();
  p_.window.repaint();
  startupStepDone(run);
}

void frmVovEredi::unload() noexcept {
  if (unloaded_) return;
  unloaded_ = true;
  // A fetch of the start-up in flight, or the configuration's reading,
  // never completes now.
  documentAccess_.cancel();
  configFile_.cancel();
  heldClick_.reset();
  heldMenuInput_ = nullptr;
  ticker_.stop();
  try {
    p_.window.unload();
  } catch (...) {
    // The window is going anyway.
  }
}

void frmVovEredi::activate() noexcept {
  if (unloaded_) return;
  // Coming to the front is the latest word on the window: a hide held
  // earlier must not take it away when the start-up returns.
  heldMenuInput_ = nullptr;
  try {
    // As a click on the tray icon: shown, in front, the menu items to match.
    tray_.restoreStep();
  } catch (...) {
    // No menu yet (the start-up is still running): just come to the front.
    try {
      p_.window.setWindowStateNormal();
      p_.window.setForeground();
      p_.window.show();
    } catch (...) {
    }
  }
}

void frmVovEredi::onClick(Control control) {
  if (unloaded_) return;
  switch (control) {
    case Control::imgUSD:
    case Control::imgEUR:
    case Control::imgGBP:
    case Control::imgJPY:
      if (startupRunning_) {
        heldClick_ = control;
      } else {
        ticker_.onCurrencyClick(control);
      }
      break;
    case Control::imgCharts:
      menu_.imgCharts_Click();
      break;
    case Control::imgNews:
      menu_.imgNews_Click();
      break;
    case Control::imgMinimize:
      needsMenu([this] { tray_.imgMinimize_Click(); });
      break;
    case Control::imgClose:
      unload();
      break;
    default:
      break;
  }
}

void frmVovEredi::onMouseDown(Control control, std::int16_t button, std::int16_t shift, float x,
                              float y) {
  // The menu exists once the start-up has built it; before, a right-click
  // does nothing.
  if (button == 2 && !cP_) return;
  if (!unloaded_ && Dragging::isRouted(control)) drag_.MouseDown(button, shift, x, y);
}

void frmVovEredi::onMouseMove(Control control, std::int16_t button, std::int16_t shift, float x,
                              float y) {
  if (!unloaded_ && Dragging::isRouted(control)) drag_.MouseMove(button, shift, x, y);
}

void frmVovEredi::onMouseUp(Control control, std::int16_t button, std::int16_t shift, float x,
                            float y) {
  if (!unloaded_ && Dragging::isRouted(control)) drag_.MouseUp(button, shift, x, y);
}

void frmVovEredi::Form_MouseMove(std::int16_t button, std::int16_t shift, float x, float y) {
  if (unloaded_) return;
  int code = 0;
  if (!trapped(report_, "Form_MouseMove",
               [&] { code = TrayState::messageCode(x, p_.window.twipsPerPixelX()); })) {
    return;
  }
  const auto callback = [this, button, shift, x, y] { tray_.Form_MouseMove(button, shift, x, y); };
  switch (code) {
    case TrayIcon::kRightButtonUp:
      if (cP_) callback();  // before the menu exists, nothing
      break;
    case TrayIcon::kLeftButtonUp:
    case TrayIcon::kLeftButtonDoubleClick:
      needsMenu(callback);
      break;
    default:
      callback();
      break;
  }
}

void frmVovEredi::onDisplayChange() {
  // Before the start-up has placed the window there is nothing to keep.
  if (unloaded_ || !placed_) return;
  trapped(report_, "DisplayChange", [&] {
    taskbarRect_ = p_.window.taskbarRect();
    drag_.keepOnScreen();
  });
}

void frmVovEredi::Form_QueryUnload() { tray_.DeleteNotifiyIcon(); }
void frmVovEredi::Form_Unload() { tray_.DeleteNotifiyIcon(); }
void frmVovEredi::Form_Terminate() { tray_.DeleteNotifiyIcon(); }

}  // namespace mw
