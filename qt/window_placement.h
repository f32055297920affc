// Sizes and places of the run's windows: lengths of the original layouts
// (twips, fifteen to a pixel) in Qt's pixels, the screen a window stands on,
// and the top-left corner that centres a window on it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace dbupdate::qt {

constexpr int kTwipsPerPixel = 15;

constexpr int Scaled(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr QSize Scaled(QSize twips) { return {Scaled(twips.width()), Scaled(twips.height())}; }
constexpr QRect Scaled(QRect twips) {
  return {Scaled(twips.x()), Scaled(twips.y()), Scaled(twips.width()), Scaled(twips.height())};
}

// The geometry of the screen the widget is on (its parent's, else the primary one).
QRect ScreenOf(const QWidget& widget);
// Where the widget's top-left corner goes for it to stand in the middle of its screen.
QPoint CentredOnScreen(const QWidget& widget);

}  // namespace dbupdate::qt
