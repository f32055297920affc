// What the Qt host's window costs a run: the same update (a field of a
// 1,000,000-row table turned from a number into text, so the table is
// rebuilt by long statements) through the Qt widget, with its progress
// window, events let through at every step and the icon turning inside the
// long statements, against the headless host, which draws nothing.
// Each is measured three times, interleaved, and the fastest counts.
// Run by hand, on any Qt platform: QT_QPA_PLATFORM=offscreen ./qt_keep_alive_bench
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>

#include "dbupdate/dbupdate.h"
#include "dbupdate/headless_host.h"
#include "qt/dbupdate_widget.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRows = 1000000;

const char* const kReference =
    "CREATE TABLE \"Items\" (\"ItemID\" INTEGER, \"Code\" VARCHAR(20), "
    "CONSTRAINT \"PrimaryKey\" PRIMARY KEY (\"ItemID\"));";

std::string Target() {
  return "CREATE TABLE \"Items\" (\"ItemID\" INTEGER, \"Code\" INT, "
         "CONSTRAINT \"PrimaryKey\" PRIMARY KEY (\"ItemID\"));"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(kRows) + ") INSERT INTO \"Items\" SELECT i, i * 7 FROM n;";
}

// Seconds one update takes; update gets the two paths.
template <typename Update>
double Seconds(dbupdate::testing::TempDir& dir, int round, const Update& update) {
  const std::string reference = dir.File("ref" + std::to_string(round) + ".db");
  const std::string target = dir.File("shop" + std::to_string(round) + ".db");
  dbupdate::testing::MakeDatabaseFile(reference, kReference);
  dbupdate::testing::MakeDatabaseFile(target, Target());
  const auto start = std::chrono::steady_clock::now();
  update(reference, target);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  dbupdate::testing::TempDir dir;
  double qt_best = 1e9;
  double headless_best = 1e9;
  for (int round = 0; round < 3; ++round) {
    headless_best = std::min(headless_best, Seconds(dir, 2 * round, [](auto& ref, auto& target) {
                               dbupdate::HeadlessHost host;
                               dbupdate::DBUpdate control(host);
                               control.SetDBRef(ref);
                               control.SetDBToUpdate(target);
                               control.Update();
                             }));
    qt_best = std::min(qt_best, Seconds(dir, 2 * round + 1, [](auto& ref, auto& target) {
                         dbupdate::DBUpdateWidget widget;
                         widget.SetDBRef(QString::fromStdString(ref));
                         widget.SetDBToUpdate(QString::fromStdString(target));
                         widget.Update();
                       }));
  }
  std::printf("headless host: %.3f s\nQt host:       %.3f s\nratio Qt / headless: %.3f\n",
              headless_best, qt_best, qt_best / headless_best);
  return 0;
}
