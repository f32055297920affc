#include "qt/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace dbupdate::qt {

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
