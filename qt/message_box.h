// The message boxes of a run as Qt message boxes: the style value chooses
// the buttons (low bits: 0 OK, 1 OK and Cancel, 2 Abort, Retry and Ignore,
// 3 Yes, No and Cancel, 4 Yes and No, 5 Retry and Cancel) and the icon
// (16 stop, 32 question, 48 exclamation, 64 information); the first button
// is the default. No title of its own: the application's name stands there.
// Button captions follow the message language; the result is the pressed
// button's value, and closing the box answers its Cancel (or its only) one.
#pragma once

#include <QMessageBox>
#include <cstdint>

namespace dbupdate::qt {

// Builds the box for style; the caller owns it.
QMessageBox* MakeMessageBox(QWidget* parent, const QString& text, int32_t style);

// The result value (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes,
// 7 No) of a standard button.
int32_t ResultOf(QMessageBox::StandardButton button);

// Shows the box modally and returns the result value of the button pressed.
int32_t ShowMessageBox(QWidget* parent, const QString& text, int32_t style);

}  // namespace dbupdate::qt
