// For the Qt tests: a reference and a target made from SQL in a temporary
// folder, a DBUpdateWidget pointed at them, every progress window the run
// makes observed as it changes, and the target read back.
#pragma once

#include <QProgressBar>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

#include "qt/dbupdate_widget.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::qt::testing {

// The progress window as it looked after one change.
struct WindowSnapshot {
  QString title;
  QString text;
  int frame = 0;
  // The icon shows the picture of that frame.
  bool picture_matches = false;
  bool bar_shown = false;
  int bar_maximum = 0;
  int bar_value = 0;
  bool visible = false;
  bool modal = false;
  // The window is the application's active modal window.
  bool active_modal = false;
  QRect geometry;
};

// A target with a table of `rows` rows whose field Code the reference turns
// from a number into text: the run rebuilds it, row by row.
std::string BigTargetSql(int rows);
extern const char* const kBigReferenceSql;
// Orders 101 refers to a customer that does not exist; the reference
// relates orders to customers under the name CustomersOrders.
extern const char* const kOrphanTargetSql;
extern const char* const kRelationReferenceSql;

class QtRunFixture {
 public:
  QtRunFixture(const std::string& reference_sql, const std::string& target_sql);

  // Rows of a query on the target, columns joined by "|".
  std::vector<std::string> QueryTarget(const std::string& sql) const;
  // The target's field names of a table, in order.
  std::vector<std::string> TargetFields(const std::string& table) const;
  // The target's bytes now.
  std::string TargetBytes() const;

  dbupdate::testing::TempDir dir;
  std::string reference;
  std::string target;
  // The target's bytes before any run.
  std::string original;
  DBUpdateWidget widget;
  std::vector<WindowSnapshot> snapshots;
  int windows_made = 0;
  int turns = 0;
};

}  // namespace dbupdate::qt::testing
