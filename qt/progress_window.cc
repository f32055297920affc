#include "qt/progress_window.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "qt/resources.h"
#include "qt/window_placement.h"

namespace dbupdate::qt {
namespace {

// The original layout, in its units (15 to a pixel at 96 dots per inch).
constexpr int kWidth = 5385;
constexpr int kHeight = 2160;
// The title line reaches the right margin and may take two lines beside the
// icon: longer texts than the original's fit in a font of this system.
constexpr QRect kTitle(1200, 360, 4065, 480);
constexpr QRect kMessage(120, 1260, 5055, 315);
constexpr QRect kIcon(480, 360, 480, 480);
constexpr QRect kBar(1200, 1740, 3105, 195);
// How far beyond the left edge of the screen a hidden run puts the window.
constexpr int kOffScreenMargin = 1000;

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& place) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setGeometry(TwipScale(*parent)(place));
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

MensajeActualizacionBase::MensajeActualizacionBase(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QString::fromUtf8("frmMensajeActualizaciónBase"));
  const TwipScale scale(*this);
  setFixedSize(scale(QSize(kWidth, kHeight)));
  auto* border = new QFrame(this);
  border->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
  border->setGeometry(rect());
  title_ = MakeLabel(this, "lblTítulo", kTitle);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->setWordWrap(true);
  title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  message_ = MakeLabel(this, "lblMensaje", kMessage);
  message_->setAlignment(Qt::AlignCenter);
  icon_ = MakeLabel(this, "img", kIcon);
  icon_->setAlignment(Qt::AlignCenter);
  for (int frame = 1; frame <= 3; ++frame) frames_.at(frame - 1) = TurningIconFrame(frame);
  icon_->setPixmap(ControlPicture());
  bar_ = new QProgressBar(this);
  bar_->setObjectName("pgb1");
  bar_->setGeometry(scale(kBar));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->hide();
  move(CentredOnScreen(*this));
  still_since_.start();
}

void MensajeActualizacionBase::SetTitle(std::string_view title) {
  title_->setText(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
  // No title bar shows it; window lists and screen readers name the window by it.
  setWindowTitle(title_->text());
  emit Changed();
}

std::string MensajeActualizacionBase::Text() const { return message_->text().toStdString(); }

void MensajeActualizacionBase::SetText(std::string_view text) {
  message_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  emit Changed();
}

void MensajeActualizacionBase::SetIconFrame(int frame) {
  ShowFrame(frame);
  emit Changed();
}

void MensajeActualizacionBase::SetBarVisible(bool visible) {
  bar_->setVisible(visible);
  emit Changed();
}

void MensajeActualizacionBase::SetBarMaximum(int32_t maximum) {
  bar_->setMaximum(maximum);
  emit Changed();
}

void MensajeActualizacionBase::SetBarValue(int32_t value) {
  if (value < bar_->minimum() || value > bar_->maximum()) {
    throw Error(kErrInvalidPropertyValue, "Invalid property value");
  }
  bar_->setValue(value);
  emit Changed();
}

void MensajeActualizacionBase::BringToFront() { raise(); }

void MensajeActualizacionBase::MoveOffScreen() {
  const QRect screen = ScreenOf(*this);
  move(screen.left() - width() - TwipScale(*this)(kOffScreenMargin), y());
}

bool MensajeActualizacionBase::Spin(qint64 still_ms) {
  if (still_since_.elapsed() < still_ms) return false;
  ShowFrame(shown_frame_ % 3 + 1);
  emit Turned();
  return true;
}

void MensajeActualizacionBase::ShowFrame(int frame) {
  shown_frame_ = frame;
  icon_->setPixmap(frames_.at(frame - 1));
  still_since_.restart();
}

void MensajeActualizacionBase::RunOnFirstShow(std::function<void()> run) {
  pending_run_ = std::move(run);
}

void MensajeActualizacionBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (pending_run_) QTimer::singleShot(0, this, &MensajeActualizacionBase::StartPendingRun);
}

void MensajeActualizacionBase::StartPendingRun() {
  // Later shows of the same display (after a box on top of it closed) start nothing.
  const std::function<void()> run = std::exchange(pending_run_, nullptr);
  if (!run) return;
  run();
  done(QDialog::Accepted);
}

}  // namespace dbupdate::qt
