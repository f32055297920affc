/*
 * Makes the reference and target files from SQL, points a widget at them and listens to each
 * progress window a run creates. Every change of a window is copied by Take into snapshots, in
 * order, so a test can look at the whole course of the run afterwards and then query the target.
 */
#include "tests/support/qt/qt_run_fixture.h"

#include <QApplication>
#include <QLabel>
#include <limits>

#include "tests/support/engine_fixture.h"
#include "tests/support/run_fixture.h"

namespace dbupdate::qt::testing {
namespace {

WindowSnapshot Take(MensajeActualizacionBase& window) {
  WindowSnapshot shot;
  shot.title = window.findChild<QLabel*>(QString::fromUtf8("lblTítulo"))->text();
  shot.text = window.findChild<QLabel*>("lblMensaje")->text();
  shot.frame = window.ShownFrame();
  if (shot.frame > 0) {
    // Compared as images because QPixmap has no equality operator. With no frame shown,
    // picture_matches stays false.
    const QPixmap shown = window.findChild<QLabel*>("img")->pixmap();
    shot.picture_matches = shown.toImage() == window.FramePicture(shot.frame).toImage();
  }
  auto* bar = window.findChild<QProgressBar*>("pgb1");
  // isHidden tells whether the bar itself was hidden; isVisible would also be false while its
  // window is not on screen.
  shot.bar_shown = !bar->isHidden();
  shot.bar_maximum = bar->maximum();
  shot.bar_value = bar->value();
  shot.visible = window.isVisible();
  shot.modal = window.windowModality() == Qt::ApplicationModal;
  shot.active_modal = QApplication::activeModalWidget() == &window;
  shot.geometry = window.frameGeometry();
  return shot;
}

}  // namespace

// The recursive query counts from 1 up to rows: BigTargetSql(3) inserts (1, 7), (2, 14) and (3,
// 21). The first row comes before the limit is tested, so there is at least one.
std::string BigTargetSql(int rows) {
  return "CREATE TABLE \"Items\" (\"ItemID\" INTEGER, \"Code\" INT, "
         "CONSTRAINT \"PrimaryKey\" PRIMARY KEY (\"ItemID\"));"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(rows) + ") INSERT INTO \"Items\" SELECT i, i * 7 FROM n;";
}

// Differs from the big target only in the type of Code, VARCHAR(20) against INT.
const char* const kBigReferenceSql =
    "CREATE TABLE \"Items\" (\"ItemID\" INTEGER, \"Code\" VARCHAR(20), "
    "CONSTRAINT \"PrimaryKey\" PRIMARY KEY (\"ItemID\"));";

// Order 101 names customer 9, but only 1 and 2 exist.
const char* const kOrphanTargetSql = R"(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Orders" ("OrderID" INTEGER, "CustomerID" INT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID"));
INSERT INTO "Customers" VALUES (1, 'Ana'), (2, 'Ben');
INSERT INTO "Orders" VALUES (100, 1), (101, 9);
)";

// The same tables and columns as the orphan target plus the foreign key, which order 101 there
// would break.
const char* const kRelationReferenceSql = R"(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Orders" ("OrderID" INTEGER, "CustomerID" INT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID"),
  CONSTRAINT "CustomersOrders" FOREIGN KEY ("CustomerID") REFERENCES "Customers" ("CustomerID"));
)";

// dir is declared before reference and target, so it already exists when their paths are built
// from it.
QtRunFixture::QtRunFixture(const std::string& reference_sql, const std::string& target_sql)
    : reference(dir.File("ref.db")), target(dir.File("shop.db")) {
  dbupdate::testing::MakeDatabaseFile(reference, reference_sql);
  dbupdate::testing::MakeDatabaseFile(target, target_sql);
  // Read after the target is made and before any run, for a later comparison with TargetBytes.
  original = TargetBytes();
  widget.SetDBRef(QString::fromStdString(reference));
  widget.SetDBToUpdate(QString::fromStdString(target));
  // The icon turns on its own only where a test asks for it, so that the
  // frames a run shows are the run's own.
  widget.host().SetKeepAliveTiming(40, std::numeric_limits<qint64>::max());
  // Called with each progress window; the connections go away with the window or the widget.
  widget.host().SetProgressWindowObserver([this](MensajeActualizacionBase& window) {
    ++windows_made;
    QObject::connect(&window, &MensajeActualizacionBase::Changed, &widget,
                     [this, &window] { snapshots.push_back(Take(window)); });
    QObject::connect(&window, &MensajeActualizacionBase::Turned, &widget, [this] { ++turns; });
  });
}

std::vector<std::string> QtRunFixture::QueryTarget(const std::string& sql) const {
  return dbupdate::testing::QueryFile(target, sql);
}

std::vector<std::string> QtRunFixture::TargetFields(const std::string& table) const {
  return QueryTarget("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
}

std::string QtRunFixture::TargetBytes() const { return dbupdate::testing::FileBytes(target); }

}  // namespace dbupdate::qt::testing
