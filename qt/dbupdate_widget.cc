/*
 * Passes property writes and method calls on to the control, converting text between QString and
 * UTF-8. Setters emit no change signal themselves: the control calls back with a property name,
 * and OnPropertyChanged looks up the signal to emit. Calls wrapped in Guarded turn an Error into a
 * stored last_error_ and an ErrorRaised signal, and report success as a bool. The callback holds a
 * pointer to the widget, so it lives only from constructor to destructor.
 */
#include "qt/dbupdate_widget.h"

#include <QPainter>
#include <QShowEvent>
#include <filesystem>

#include "dbupdate/ini_property_bag.h"
#include "qt/resources.h"

namespace dbupdate {
namespace {

std::string ToUtf8(const QString& text) { return text.toStdString(); }
QString FromUtf8(const std::string& text) {
  // Passing the size keeps text after an embedded null character, which a plain C string would cut
  // off.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The change signal of each property, by the name the control notifies.
struct ChangeSignal {
  std::string_view property;
  void (DBUpdateWidget::*signal)();
};

// A name must match the control's spelling exactly; one without a row here emits nothing. The
// names differ in one case: pFirstMessageShown leads to FirstMessageShownChanged.
constexpr ChangeSignal kChangeSignals[] = {
    {"DBRef", &DBUpdateWidget::DBRefChanged},
    {"DBToUpdate", &DBUpdateWidget::DBToUpdateChanged},
    {"DBRefPassword", &DBUpdateWidget::DBRefPasswordChanged},
    {"DBToUpdatePassword", &DBUpdateWidget::DBToUpdatePasswordChanged},
    {"AutoShowSummary", &DBUpdateWidget::AutoShowSummaryChanged},
    {"RunHide", &DBUpdateWidget::RunHideChanged},
    {"SaveBackup", &DBUpdateWidget::SaveBackupChanged},
    {"ConvertOldVersions", &DBUpdateWidget::ConvertOldVersionsChanged},
    {"Language", &DBUpdateWidget::LanguageChanged},
    {"RegisterDeletionForWrongValues", &DBUpdateWidget::RegisterDeletionForWrongValuesChanged},
    {"pFirstMessageShown", &DBUpdateWidget::FirstMessageShownChanged},
};

}  // namespace

// control_ is built on host_, so the class must go on declaring host_ first: members are
// initialised in declaration order, whatever the order written here.
DBUpdateWidget::DBUpdateWidget(QWidget* parent)
    : QWidget(parent), host_(this), control_(host_), picture_(qt::ControlPicture()) {
  setObjectName("DBUpdate");
  setFixedSize(picture_.size());
  control_.SetPropertyChangedCallback(
      [this](std::string_view property) { OnPropertyChanged(property); });
}

// Members are destroyed after this body, so a change notified while control_ goes away can no
// longer emit from a half-destroyed widget.
DBUpdateWidget::~DBUpdateWidget() { control_.SetPropertyChangedCallback(nullptr); }

QSize DBUpdateWidget::sizeHint() const { return picture_.size(); }

void DBUpdateWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void DBUpdateWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Guarded([&] { control_.OnShow(); });
}

// Catches Error alone; an exception of another type passes through to the caller.
template <typename Call>
bool DBUpdateWidget::Guarded(Call call) {
  try {
    call();
    return true;
  } catch (const Error& error) {
    // Stored before the signal, so a slot connected to ErrorRaised already finds it in
    // LastError(). A later success does not clear it; use the returned bool to judge a single
    // call.
    last_error_ = error;
    emit ErrorRaised(error.number(), FromUtf8(error.description()), FromUtf8(error.source()));
    return false;
  }
}

void DBUpdateWidget::OnPropertyChanged(std::string_view property) {
  for (const ChangeSignal& change : kChangeSignals) {
    if (change.property == property) emit(this->*change.signal)();
  }
}

QString DBUpdateWidget::DBRef() const { return FromUtf8(control_.DBRef()); }
void DBUpdateWidget::SetDBRef(const QString& value) { control_.SetDBRef(ToUtf8(value)); }

QString DBUpdateWidget::DBToUpdate() const { return FromUtf8(control_.DBToUpdate()); }
void DBUpdateWidget::SetDBToUpdate(const QString& value) { control_.SetDBToUpdate(ToUtf8(value)); }

QString DBUpdateWidget::DBRefPassword() const { return FromUtf8(control_.DBRefPassword()); }
void DBUpdateWidget::SetDBRefPassword(const QString& value) {
  control_.SetDBRefPassword(ToUtf8(value));
}

QString DBUpdateWidget::DBToUpdatePassword() const {
  return FromUtf8(control_.DBToUpdatePassword());
}
void DBUpdateWidget::SetDBToUpdatePassword(const QString& value) {
  control_.SetDBToUpdatePassword(ToUtf8(value));
}

void DBUpdateWidget::SetAutoShowSummary(bool value) { control_.SetAutoShowSummary(value); }

void DBUpdateWidget::SetRunHide(bool value) { control_.SetRunHide(value); }

void DBUpdateWidget::SetSaveBackup(bool value) { control_.SetSaveBackup(value); }

void DBUpdateWidget::SetConvertOldVersions(bool value) { control_.SetConvertOldVersions(value); }

void DBUpdateWidget::SetLanguage(int value) {
  Guarded([&] { control_.SetLanguage(value); });
}

void DBUpdateWidget::SetRegisterDeletionForWrongValues(int value) {
  Guarded([&] { control_.SetRegisterDeletionForWrongValues(value); });
}

QString DBUpdateWidget::ElapsedTime() const { return FromUtf8(control_.ElapsedTime()); }

void DBUpdateWidget::Update() {
  Guarded([&] { control_.Update(); });
  // Reached after a failed run too, because Guarded has already absorbed the Error.
  emit CountersChanged();
}

void DBUpdateWidget::ShowSummary() { control_.ShowSummary(); }

void DBUpdateWidget::About() { control_.About(); }

bool DBUpdateWidget::ReadProperties(const QString& path) {
  return Guarded([&] {
    const std::string file = ToUtf8(path);
    // An empty bag stands in for a missing file, so the call succeeds and the control falls back
    // on its defaults.
    IniPropertyBag bag =
        std::filesystem::exists(file) ? IniPropertyBag::Load(file) : IniPropertyBag();
    control_.ReadProperties(bag);
  });
}

bool DBUpdateWidget::WriteProperties(const QString& path) {
  return Guarded([&] {
    // The bag is filled in memory before Save touches the path, so an Error from the control
    // leaves an existing file as it was.
    IniPropertyBag bag;
    control_.WriteProperties(bag);
    bag.Save(ToUtf8(path));
  });
}

}  // namespace dbupdate
