#pragma once

#include <cmath>
#include <span>
#include <string_view>

#include "platform/face.h"

// The face's design, which every window binding draws: where each control
// sits, what it shows at creation, how it looks and what assistive tools
// call it. Places are in twips, 15 to the pixel. Pictures are named by
// folder and key ("images/usd_on"); each binding finds its own rendering.
namespace mw::design {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kWidthPixels = 150;
inline constexpr int kHeightPixels = 223;
inline constexpr const char* kFontFamily = "Verdana";
inline constexpr const char* kWindowTitle = "Zelora Market Watch";
// The picture of the window's and the tray's icon.
inline constexpr const char* kIconPicture = "icons16/zelora";

struct Place {
  int left, top, width, height;  // twips
};

// How a control takes part in mouse handling: a clickable button raises a
// click on a left press and release over it; a routed control passes every
// press, move and release on, for dragging and the right-button menu.
enum class MouseRole { Clickable, Routed };

// The edge of a label (or its centre) that stays put when its text grows.
enum class Anchor { Left, Centre, Right };

struct ImageDesign {
  Control id;
  Place place;
  MouseRole role;
  bool fit;                  // scaled to the box; else at its own size from the corner
  bool hand;                 // the hand pointer over it
  std::string_view picture;  // at creation; empty for none
  std::string_view toolTip;  // empty for none
};

struct LabelDesign {
  Control id;
  Place place;
  std::string_view text;  // at creation
  Anchor anchor;
  int pixelSize;
  bool bold;
  Rgb colour;
};

// What assistive tools say about a control: a name that tells what it is,
// and a description where the name leaves its meaning open. Both empty for
// the pictures that only decorate. Labels give their text as their value.
struct AccessibleText {
  const char* name;
  const char* description;
};

// The ring around the button that has the keyboard's focus: amber, which
// stands out from the dark artwork and from the white and cyan texts, one
// pixel wide at every scale.
inline constexpr Rgb kFocusRingColour{255, 196, 0};

// The buttons in their reading order, the order Tab moves through them.
inline constexpr Control kTabOrder[] = {Control::imgUSD,      Control::imgEUR,    Control::imgGBP,
                                        Control::imgJPY,      Control::imgCharts, Control::imgNews,
                                        Control::imgMinimize, Control::imgClose};

// What the connection status says to a screen reader while it is hidden,
// that is while quotes arrive.
inline constexpr const char* kConnectedStatus = "Connected";

// The frame frmBg behind every control, and its colour.
inline constexpr Place kFrame{0, 0, 2250, 3350};
inline constexpr Rgb kFrameColour{192, 192, 192};

namespace detail {
inline constexpr Rgb kWhite{255, 255, 255};
}  // namespace detail

// The controls, front first. Places in twips: left, top, width, height.
// clang-format off
inline constexpr ImageDesign kImages[] = {
  {Control::imgJPY,            {1620,  675,  390,  195}, MouseRole::Clickable, true,  true,  "images/jpy",    "JPYINR"},
  {Control::imgGBP,            {1125,  675,  420,  195}, MouseRole::Clickable, true,  true,  "images/gbp",    "GBPINR"},
  {Control::imgEUR,            { 660,  675,  405,  195}, MouseRole::Clickable, true,  true,  "images/euro",   "EURINR"},
  {Control::imgUSD,            { 180,  675,  405,  195}, MouseRole::Clickable, true,  true,  "images/usd_on", "USDINR"},
  {Control::imgConnectionBand, {  50, 1080, 2160,  360}, MouseRole::Routed,    false, false, "face/band",     ""},
  {Control::imgLogo,           { 555, 2700, 1050,  300}, MouseRole::Routed,    true,  false, "face/logo",     ""},
  {Control::imgCharts,         { 480, 2180,  165,  165}, MouseRole::Clickable, false, true,  "face/charts",   "Charts"},
  {Control::imgNews,           { 170, 2180,  240,  165}, MouseRole::Clickable, false, true,  "face/news",     "News"},
  {Control::imgLTPChange,      {1300, 1420,  465,  435}, MouseRole::Routed,    true,  false, "",              ""},
  {Control::imgMinimize,       {1680,  150,  165,  135}, MouseRole::Clickable, false, true,  "face/minimize", "Minimize"},
  {Control::imgClose,          {1920,  150,  165,  135}, MouseRole::Clickable, true,  true,  "face/close",    "Close"},
  {Control::imgBG,             {  50,   50, 2160, 3255}, MouseRole::Routed,    false, false, "face/bg",       ""},
};

inline constexpr LabelDesign kLabels[] = {
  {Control::lblConnectionStatus, { 550, 1150, 1110, 195}, "connection...",  Anchor::Centre, 11, false, detail::kWhite},
  {Control::lblFooterDate,       { 720, 3000,  795, 180}, "Date Time",      Anchor::Centre,  9, false, detail::kWhite},
  {Control::lblValue,            { 480, 2760, 1275, 195}, "Footer Value",   Anchor::Centre, 11, true,  detail::kWhite},
  {Control::lblHeading,          { 480, 2520, 1305, 195}, "Footer Heading", Anchor::Centre, 11, false, Rgb{192, 255, 255}},
  {Control::lblPriceChange,      { 260, 1630, 1140, 195}, "Price Change",   Anchor::Left,   11, false, detail::kWhite},
  {Control::lblLTP,              { 260, 1380,  375, 240}, "LTP",            Anchor::Left,   13, true,  detail::kWhite},
  {Control::lblContract,         { 255, 1030,  945, 240}, "Contract",       Anchor::Left,   13, true,  detail::kWhite},
  {Control::lblDate,             {1700, 2160,  375, 180}, "Time",           Anchor::Right,   9, false, Rgb{192, 192, 192}},
};

// In the order of the Control enumeration.
inline constexpr AccessibleText kAccessibleTexts[kControlCount] = {
    {"JPY/INR", "Shows the Japanese yen futures"},
    {"GBP/INR", "Shows the pound sterling futures"},
    {"EUR/INR", "Shows the euro futures"},
    {"USD/INR", "Shows the US dollar futures"},
    {"Connection status", ""},
    {"", ""},  // imgConnectionBand: the dark band behind the connection status
    {"Zelora", "The exchange's logo"},
    {"Footer date", "The currency pair or the date of the footer's figure"},
    {"Footer value", ""},
    {"Footer heading", "What the footer's figure is"},
    {"Charts", "Opens the chart page"},
    {"News", "Opens the news page"},
    {"Price direction", "Whether the last traded price went up, down or stayed equal"},
    {"Change", "The change of the last traded price"},
    {"Last traded price", ""},
    {"Contract", "The futures contract shown"},
    {"Quote time", "The time of the quotes"},
    {"Minimize", "Hides the gadget to the notification area"},
    {"Close", "Closes the gadget"},
    {"", ""},  // imgBG: the background artwork
};
// clang-format on

// The two image lists of the face, keys in their fixed order: the pictures
// of the currency buttons and the price arrow ("images/<key>"), and the
// menu's icons ("icons16/<key>").
inline constexpr std::string_view kImagesFolder = "images";
inline constexpr std::string_view kImagesKeys[] = {
    "down", "equal", "up", "usd", "usd_on", "euro", "euro_on", "gbp", "gbp_on", "jpy", "jpy_on"};
inline constexpr std::string_view kIcons16Folder = "icons16";
inline constexpr std::string_view kIcons16Keys[] = {
    "restore",  "about", "charts", "circular", "close",    "events", "zelora",
    "minimize", "news",  "pr",     "ql",       "maximize", "cu"};

constexpr AccessibleText accessibleText(Control control) {
  return kAccessibleTexts[static_cast<std::size_t>(control)];
}

// The label's kept edge or centre, in (possibly fractional) pixels.
constexpr double anchorX(const LabelDesign& label) {
  const double left = label.place.left / double(kTwipsPerPixel);
  const double width = label.place.width / double(kTwipsPerPixel);
  if (label.anchor == Anchor::Centre) return left + width / 2.0;
  if (label.anchor == Anchor::Right) return left + width;
  return left;
}

// A place in whole pixels: the corner to the nearest pixel, a half to the
// even neighbour (36.7 -> 37, 3.3 -> 3); the size in whole pixels.
struct PixelRect {
  int left, top, width, height;
};
inline PixelRect pixelRect(const Place& p) {
  const auto toPixels = [](double twips) {
    return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel));
  };
  return {toPixels(p.left), toPixels(p.top), p.width / kTwipsPerPixel, p.height / kTwipsPerPixel};
}

}  // namespace mw::design
