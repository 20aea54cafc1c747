#include "app/gadget_menu.h"

#include <array>

#include "platform/failure.h"

namespace mw {

namespace {

constexpr const char* kMenuName = "SysTray";

// Where a row's caption or key comes from when it is not a fixed text.
enum class Text { Fixed, SiteCaption, VersionCaption };

struct Row {
  Text captionFrom;
  const char* caption;
  const char* secondText;
  bool link;         // item data -32768, key = the address in the settings
  int parentRow;     // 0: top level; else the 1-based row whose index is the parent
  const char* icon;  // key in ilsIcons16, nullptr for none
  bool enabled;
  const char* key;                       // fixed key, when not a link
  std::string ConfigSettings::*address;  // the link's address
};

constexpr std::array<Row, 16> kRows = {{
    {Text::SiteCaption, "", "", true, 0, "zelora", true, "", &ConfigSettings::SITEURL},
    {Text::Fixed, "Quick Links", "QL", false, 0, "ql", true, "QL", nullptr},
    {Text::Fixed, "Market Data", "", true, 2, "charts", true, "", &ConfigSettings::MARKETURL},
    {Text::Fixed, "Circulars", "", true, 2, "circular", true, "", &ConfigSettings::CIRCULARSURL},
    {Text::Fixed, "Press Release", "", true, 2, "pr", true, "", &ConfigSettings::PRURL},
    {Text::Fixed, "Press Coverage", "", true, 2, "pr", true, "", &ConfigSettings::PCURL},
    {Text::Fixed, "Events", "", true, 2, "events", true, "", &ConfigSettings::EVENTSURL},
    {Text::Fixed, "Currency Updates", "", true, 2, "cu", true, "",
     &ConfigSettings::CURRENCYUPDATEURL},
    {Text::Fixed, "-", "", false, 0, nullptr, true, "", nullptr},
    {Text::Fixed, "A&bout", "", false, 0, "about", true, "about", nullptr},
    {Text::VersionCaption, "", "", false, 10, "about", true, "version", nullptr},
    {Text::Fixed, "-", "", false, 0, nullptr, true, "", nullptr},
    {Text::Fixed, "Mi&nimize", "", false, 0, "minimize", true, "minimize", nullptr},
    {Text::Fixed, "&Restore", "", false, 0, "maximize", false, "restore", nullptr},
    {Text::Fixed, "-", "", false, 0, nullptr, true, "", nullptr},
    {Text::Fixed, "E&xit", "", false, 0, "close", true, "close", nullptr},
}};

// What the log says about an address that is not handed to the shell: only
// its scheme, never the address itself.
std::string refusal(const std::string& address) {
  std::string scheme = addressScheme(address);
  if (scheme.empty()) return "Refused to open an address without a scheme";
  constexpr std::size_t kLongest = 32;
  if (scheme.size() > kLongest) scheme = scheme.substr(0, kLongest) + "...";
  return "Refused to open an address with the scheme \"" + scheme + "\"";
}

}  // namespace

PopupMenuObject& GadgetMenu::menu() const {
  if (!c_.cP) throw Failure(TrayState::kNoMenuObject);
  return *c_.cP;
}

void GadgetMenu::createMenus() noexcept {
  trapped(c_.report, "createMenus", [this] {
    menu().ClearItems();
    const ImageList& icons = c_.face.ilsIcons16();
    std::array<std::int32_t, kRows.size() + 1> indexOfRow{};
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      const Row& row = kRows[i];
      const std::int32_t icon = row.icon ? icons.position(row.icon) - 1 : -1;
      std::string caption = row.caption;
      if (row.captionFrom == Text::SiteCaption) caption = c_.siteCaption;
      if (row.captionFrom == Text::VersionCaption) caption = c_.versionCaption;
      const std::string key = row.link ? c_.settings.*row.address : std::string(row.key);
      const std::int32_t parent =
          row.parentRow == 0 ? 0 : indexOfRow[static_cast<std::size_t>(row.parentRow)];
      indexOfRow[i + 1] = menu().AddItem(caption, row.secondText, row.link ? kLinkItemData : 0,
                                         parent, icon, 0, row.enabled, key);
    }
    menu().StoreMenu(kMenuName);
  });
}

void GadgetMenu::cP_Click(std::int32_t ItemNumber) noexcept {
  trapped(c_.report, "cP_Click", [&] {
    const std::string key = menu().ItemKey(ItemNumber);
    if (key == "minimize") {
      c_.tray.hideStep();
    } else if (key == "restore") {
      c_.tray.restoreStep();
    } else if (key == "close") {
      menu().ClearItems();
      c_.cP.reset();  // this handler may be running inside the object's event
      c_.unload();
    } else if (menu().ItemData(ItemNumber) == kLinkItemData) {
      c_.window.setAppMousePointer(MousePointer::Hourglass);
      // The addresses come from a document fetched over plain HTTP: only web
      // addresses may reach the shell, never a program or a local file.
      if (isWebAddress(key)) {
        (void)c_.shellOpen.ShellOpenDocument(key, 10, "", "", "open", 0);
      } else {
        c_.report("cP_Click", refusal(key));
      }
      c_.window.setAppMousePointer(MousePointer::Default);
    }
  });
}

void GadgetMenu::openButtonLink(const char* operation, const std::string& address, Control button,
                                const char* toolTip) noexcept {
  // The click traps nothing itself; with nothing above it to report a
  // failure, it is logged under the click's own name.
  trapped(c_.report, operation, [&] {
    if (isWebAddress(address)) {
      (void)c_.shell.ShellExecute(c_.window.handle(), "open", address, "", "", 1);
    } else {
      c_.report(operation, refusal(address));
    }
    c_.face.setToolTip(button, toolTip);
  });
}

void GadgetMenu::imgCharts_Click() noexcept {
  openButtonLink("imgCharts_Click", c_.settings.CHARTURL, Control::imgCharts, "Charts");
}

void GadgetMenu::imgNews_Click() noexcept {
  openButtonLink("imgNews_Click", c_.settings.NEWSURL, Control::imgNews, "News");
}

}  // namespace mw
