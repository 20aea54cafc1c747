#include "platform/qt/window/face_layout.h"

#include <cmath>

namespace mw::layout {

namespace {

constexpr Rgb kWhite{255, 255, 255};

// The controls, front first. Places in twips: left, top, width, height.
// Images: place, mouse role, fit (scaled to the box), hand pointer, picture
// at creation, tooltip.
// clang-format off
constexpr ImageLayout kImages[] = {
  {Control::imgJPY,            {1620,  675,  390,  195}, MouseRole::Clickable, true,  true,  ":/images/jpy.svg",    "JPYINR"},
  {Control::imgGBP,            {1125,  675,  420,  195}, MouseRole::Clickable, true,  true,  ":/images/gbp.svg",    "GBPINR"},
  {Control::imgEUR,            { 660,  675,  405,  195}, MouseRole::Clickable, true,  true,  ":/images/euro.svg",   "EURINR"},
  {Control::imgUSD,            { 180,  675,  405,  195}, MouseRole::Clickable, true,  true,  ":/images/usd_on.svg", "USDINR"},
  {Control::imgConnectionBand, {  50, 1080, 2160,  360}, MouseRole::Routed,    false, false, ":/face/band.svg",     ""},
  {Control::imgLogo,           { 555, 2700, 1050,  300}, MouseRole::Routed,    true,  false, ":/face/logo.svg",     ""},
  {Control::imgCharts,         { 480, 2180,  165,  165}, MouseRole::Clickable, false, true,  ":/face/charts.svg",   "Charts"},
  {Control::imgNews,           { 170, 2180,  240,  165}, MouseRole::Clickable, false, true,  ":/face/news.svg",     "News"},
  {Control::imgLTPChange,      {1300, 1420,  465,  435}, MouseRole::Routed,    true,  false, "",                    ""},
  {Control::imgMinimize,       {1680,  150,  165,  135}, MouseRole::Clickable, false, true,  ":/face/minimize.svg", "Minimize"},
  {Control::imgClose,          {1920,  150,  165,  135}, MouseRole::Clickable, true,  true,  ":/face/close.svg",    "Close"},
  {Control::imgBG,             {  50,   50, 2160, 3255}, MouseRole::Routed,    false, false, ":/face/bg.svg",       ""},
};

// Labels: place, text at creation, kept edge, font pixel size, bold, colour.
constexpr LabelLayout kLabels[] = {
  {Control::lblConnectionStatus, { 550, 1150, 1110, 195}, "connection...",  FaceLabel::Anchor::Centre, 11, false, kWhite},
  {Control::lblFooterDate,       { 720, 3000,  795, 180}, "Date Time",      FaceLabel::Anchor::Centre,  9, false, kWhite},
  {Control::lblValue,            { 480, 2760, 1275, 195}, "Footer Value",   FaceLabel::Anchor::Centre, 11, true,  kWhite},
  {Control::lblHeading,          { 480, 2520, 1305, 195}, "Footer Heading", FaceLabel::Anchor::Centre, 11, false, Rgb{192, 255, 255}},
  {Control::lblPriceChange,      { 260, 1630, 1140, 195}, "Price Change",   FaceLabel::Anchor::Left,   11, false, kWhite},
  {Control::lblLTP,              { 260, 1380,  375, 240}, "LTP",            FaceLabel::Anchor::Left,   13, true,  kWhite},
  {Control::lblContract,         { 255, 1030,  945, 240}, "Contract",       FaceLabel::Anchor::Left,   13, true,  kWhite},
  {Control::lblDate,             {1700, 2160,  375, 180}, "Time",           FaceLabel::Anchor::Right,   9, false, Rgb{192, 192, 192}},
};
// clang-format on

}  // namespace

std::span<const ImageLayout> images() { return kImages; }
std::span<const LabelLayout> labels() { return kLabels; }

QRect pixelRect(const Place& p) {
  const auto toPixels = [](double twips) {
    return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel));
  };
  return {toPixels(p.left), toPixels(p.top), p.width / kTwipsPerPixel, p.height / kTwipsPerPixel};
}

}  // namespace mw::layout
