// dbupdate-gui: a desktop window over the DBUpdate widget. The settings of
// the last session come from the user's config folder (an INI property bag)
// and go back there on quitting; options on the command line win over them.
//
//   dbupdate-gui [--policy auto|nocreate|abort|prompt] [--language en|es]
//                [--summary] [--hide] [--save-backup] [--convert-old-versions]
//                [--settings FILE] [REFERENCE TARGET]
//   dbupdate-gui --form FORM.ui [options] [REFERENCE TARGET]
// With --form the window is a form made in Qt Designer: its DBUpdate control
// takes its settings from the form, then from the command line.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <memory>

#include "qt/app/form_loader.h"
#include "qt/app/main_window.h"

namespace {

int IndexOf(const QStringList& names, const QString& name) {
  return static_cast<int>(names.indexOf(name.toLower()));
}

// Applies the command line to the widget; false (with a message) for a bad value.
bool Apply(const QCommandLineParser& parser, dbupdate::DBUpdateWidget& widget) {
  if (parser.isSet("policy")) {
    const int policy = IndexOf({"auto", "nocreate", "abort", "prompt"}, parser.value("policy"));
    if (policy < 0) return false;
    widget.SetRegisterDeletionForWrongValues(policy);
  }
  if (parser.isSet("language")) {
    const int language = IndexOf({"es", "en"}, parser.value("language"));
    if (language < 0) return false;
    widget.SetLanguage(language);
  }
  if (parser.isSet("summary")) widget.SetAutoShowSummary(true);
  if (parser.isSet("hide")) widget.SetRunHide(true);
  if (parser.isSet("save-backup")) widget.SetSaveBackup(true);
  if (parser.isSet("convert-old-versions")) widget.SetConvertOldVersions(true);
  const QStringList files = parser.positionalArguments();
  if (files.size() == 2) {
    widget.SetDBRef(files.at(0));
    widget.SetDBToUpdate(files.at(1));
  }
  return files.isEmpty() || files.size() == 2;
}

// Shows the form of the file, its first DBUpdate control set from the
// command line, until the program quits.
int RunForm(QApplication& app, QCommandLineParser& parser) {
  QString error;
  std::unique_ptr<QWidget> form(dbupdate::qt::LoadForm(parser.value("form"), nullptr, error));
  auto* control = form ? form->findChild<dbupdate::DBUpdateWidget*>() : nullptr;
  if (!control) {
    std::fprintf(stderr, "dbupdate-gui: %s\n",
                 qPrintable(form ? parser.value("form") + ": no DBUpdate control" : error));
    return 2;
  }
  if (!Apply(parser, *control)) parser.showHelp(2);
  form->show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Quorvel");
  QApplication::setApplicationName("dbupdate-gui");
  QApplication::setApplicationDisplayName("dbupdate");

  QCommandLineParser parser;
  parser.setApplicationDescription("Brings a database's schema into line with a reference.");
  parser.addHelpOption();
  parser.addOptions({
      {"policy", "Records that block a new key or relation.", "auto|nocreate|abort|prompt"},
      {"language", "Language of every text.", "en|es"},
      {"summary", "Show the summary at the end."},
      {"hide", "Hide the progress window."},
      {"save-backup", "Keep the .bak copy."},
      {"convert-old-versions", "Convert old file formats first."},
      {"settings", "The settings file (INI) to read and keep.", "FILE"},
      {"introduction", "Show the control's introduction as for a newly placed control."},
      {"form", "Show this form made in Qt Designer instead of the window.", "FORM.ui"},
  });
  parser.addPositionalArgument("REFERENCE", "The reference database.");
  parser.addPositionalArgument("TARGET", "The database to update.");
  parser.process(app);
  if (parser.isSet("form")) return RunForm(app, parser);

  const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  const QString settings =
      parser.isSet("settings") ? parser.value("settings") : config + "/settings.ini";
  dbupdate::qt::MainWindow window;
  window.control().ReadProperties(settings);
  if (!Apply(parser, window.control())) parser.showHelp(2);
  // A finished program, not a form being designed: no introduction unless asked.
  window.control().SetFirstMessageShown(!parser.isSet("introduction"));
  window.show();
  const int status = app.exec();
  QDir().mkpath(QFileInfo(settings).absolutePath());
  window.control().WriteProperties(settings);
  return status;
}
