// Sizes and places of the run's windows: lengths of the original layouts
// (twips) in Qt's pixels, the screen a window stands on, and the top-left
// corner that centres a window on it; a text's room in a face wider than
// the original's.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace dbupdate::qt {

// Fifteen twips to a pixel, and more pixels when the widget's font is
// taller than the small face the layouts were drawn for (13 pixels a line),
// so that every text keeps the room the layout gave it.
class TwipScale {
 public:
  explicit TwipScale(const QWidget& widget);
  int operator()(int twips) const;
  QSize operator()(QSize twips) const;
  QRect operator()(QRect twips) const;

 private:
  double pixels_per_twip_;
};

// Gives a text widget the room its text needs where the face is wider than
// the one the layout was drawn for: first more width, up to right_edge (in
// its parent's pixels), then, for a label that wraps, more height.
void FitText(QWidget& widget, int right_edge);

// The geometry of the screen the widget is on (its parent's, else the primary one).
QRect ScreenOf(const QWidget& widget);
// Where the widget's top-left corner goes for it to stand in the middle of its screen.
QPoint CentredOnScreen(const QWidget& widget);

}  // namespace dbupdate::qt
