/*
 * Converts layout lengths to pixels, stretches text widgets and works out screen positions.
 * TwipScale takes its factor from the widget's font once, when built, so a later font change needs
 * a new scale. FitText alone changes the widget it is given.
 */
#include "qt/window_placement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace dbupdate::qt {

// A line height of 13 gives 1/15, so 300 twips make 20 pixels; a height of 26 makes them 40. The
// max keeps smaller fonts from shrinking the layout.
TwipScale::TwipScale(const QWidget& widget)
    : pixels_per_twip_(std::max(1.0, widget.fontMetrics().height() / 13.0) / 15.0) {}

int TwipScale::operator()(int twips) const {
  return static_cast<int>(std::lround(twips * pixels_per_twip_));
}

QSize TwipScale::operator()(QSize twips) const {
  return {(*this)(twips.width()), (*this)(twips.height())};
}

QRect TwipScale::operator()(QRect twips) const {
  return {(*this)(twips.x()), (*this)(twips.y()), (*this)(twips.width()), (*this)(twips.height())};
}

void FitText(QWidget& widget, int right_edge) {
  QRect place = widget.geometry();
  // Never below the present width, so clamp gets ordered bounds even when right_edge lies left of
  // the widget's end.
  const int widest = std::max(place.width(), right_edge - place.x());
  auto* label = qobject_cast<QLabel*>(&widget);
  if (!label || !label->wordWrap()) {
    place.setWidth(std::clamp(widget.sizeHint().width(), place.width(), widest));
  } else {
    // Widens in small steps, as the height of wrapped text can only be asked for a given width.
    // From x 10 and width 40 with right_edge 120, it tries 44, 48 and so on up to 110.
    while (label->heightForWidth(place.width()) > place.height() && place.width() < widest) {
      place.setWidth(std::min(place.width() + 4, widest));
    }
    place.setHeight(std::max(place.height(), label->heightForWidth(place.width())));
  }
  widget.setGeometry(place);
}

QRect ScreenOf(const QWidget& widget) {
  const QWidget* anchor = widget.parentWidget() ? widget.parentWidget()->window() : &widget;
  QScreen* screen = anchor->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

QPoint CentredOnScreen(const QWidget& widget) {
  const QRect screen = ScreenOf(widget);
  return {screen.left() + screen.width() / 2 - widget.width() / 2,
          screen.top() + screen.height() / 2 - widget.height() / 2};
}

}  // namespace dbupdate::qt
