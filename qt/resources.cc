#include "qt/resources.h"

#include <QString>

// The resources of a static library must be registered by name, outside
// any namespace, before their first use.
static void RegisterResources() { Q_INIT_RESOURCE(dbupdate_qt); }

namespace dbupdate::qt {
namespace {

QPixmap Picture(const QString& name) {
  static const bool registered = (RegisterResources(), true);
  (void)registered;
  return QPixmap(":/dbupdate/" + name);
}

}  // namespace

QPixmap ControlPicture() { return Picture("dbupdate.png"); }

QPixmap TurningIconFrame(int frame) { return Picture(QString("frame%1.png").arg(frame)); }

}  // namespace dbupdate::qt
