// The front end's pictures, built into the library: the control's own
// 32 x 32 picture and the three frames of the progress window's turning icon.
#pragma once

#include <QPixmap>

namespace dbupdate::qt {

QPixmap ControlPicture();
// frame is 1, 2 or 3.
QPixmap TurningIconFrame(int frame);

}  // namespace dbupdate::qt
