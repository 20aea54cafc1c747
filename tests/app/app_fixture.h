#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_popup_menu.h"
#include "fakes/fake_services.h"
#include "fakes/fake_window.h"
#include "fakes/memory_file_system.h"
#include "support/error_log.h"
#include "support/reporter.h"

namespace mw::test {

// The real log writer over memory files and a stopped clock (09:05:07 on
// 14 Dec 2024), so that a test reads back the exact lines a failure wrote.
struct LogFixture {
  MemoryFileSystem fs;
  FakeClock clock;
  ErrorLog log{fs, clock};
  std::string logFolder = "/logs";
  Reporter report{log, logFolder};

  LogFixture() { fs.folders.insert(logFolder); }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    const auto it = fs.files.find(logFolder + "/AppLog_14122024.log");
    if (it == fs.files.end()) return out;
    const std::string& text = it->second;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", start)) {
      out.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }

  // The line the error report writes for a failure trapped by an operation.
  static std::string reportLine(const std::string& operation, const std::string& description) {
    return "09:05:07  : " + operation + " : " + description + " : Exception";
  }
};

// A window, its tray icon and the menu object held in cP, as the window
// owns them; menu points at the object while cP holds it.
struct WindowFixture : LogFixture {
  FakeWindow window;
  FakeTray tray;
  std::unique_ptr<PopupMenuObject> cP = std::make_unique<FakePopupMenu>();
  FakePopupMenu* menu = static_cast<FakePopupMenu*>(cP.get());

  // The two items that follow the window state, as the menu starts.
  void addStateItems() {
    menu->AddItem("Mi&nimize", "", 0, 0, 6, 0, true, "minimize");
    menu->AddItem("&Restore", "", 0, 0, 10, 0, false, "restore");
    menu->StoreMenu("SysTray");
    menu->calls.clear();
  }
  bool enabled(const std::string& key) { return menu->byKey(key).enabled; }
};

}  // namespace mw::test
