/*
 * Builds a fixed-size modal box from rectangles in layout units, which TwipScale turns into pixels
 * for this dialog. The constructor makes the child widgets, lets FitText adjust the labels whose
 * text length depends on the language, and centres the box last, once its size is settled. The
 * link is a plain label, so its clicks come through an event filter, which hands the label's own
 * text to the host.
 */
#include "qt/about_dialog.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "messages/catalogue.h"
#include "qt/resources.h"
#include "qt/window_placement.h"

namespace dbupdate::qt {
namespace {

// The original layout, in its units.
constexpr QSize kSize(5595, 2760);
constexpr QRect kImage(210, 180, 480, 480);
constexpr QRect kProduct(1080, 300, 2205, 435);
constexpr QRect kRights(1080, 780, 2595, 375);
// Ends at 630 + 1515 = 2145, which leaves 105 units before the link at 2250.
constexpr QRect kHomePageLabel(630, 1860, 1515, 375);
// Reaches 2250 + 3345 = 5595, the full width of kSize, so the link is fitted to width() without a
// margin.
constexpr QRect kLink(2250, 1860, 3345, 315);
constexpr QRect kOk(2400, 2340, 1275, 315);
// Dark blue, as links were drawn.
constexpr QColor kLinkColour(0, 0, 128);

QString Message(int n) { return QString::fromStdString(GetMessage(n)); }

// The label belongs to parent, which also gives the scale. Plain text keeps catalogue texts from
// being read as markup.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(TwipScale(*parent)(place));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

void StyleAsLink(QLabel& label) {
  QFont font("MS Sans Serif");
  font.setPointSizeF(8.25);
  font.setUnderline(true);
  label.setFont(font);
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, kLinkColour);
  label.setPalette(palette);
  label.setCursor(Qt::PointingHandCursor);
}

}  // namespace

AboutDialog::AboutDialog(Host& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      host_(host) {
  setObjectName("frmAbout");
  setWindowTitle("About Quorvel");
  setModal(true);
  const TwipScale scale(*this);
  // The size must be set before width() is read for right_edge below.
  setFixedSize(scale(kSize));
  auto* image = new QLabel(this);
  image->setObjectName("Image1");
  image->setGeometry(scale(kImage));
  image->setPixmap(ControlPicture());
  image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The texts may widen as far as the picture's margin from the right edge.
  const int right_edge = width() - scale(kImage.x());
  FitText(*MakeLabel(this, "lbl1", Message(64), kProduct), right_edge);
  FitText(*MakeLabel(this, "lbl2", Message(72), kRights), right_edge);
  // "Homepage:" ends where the link begins: a longer one takes more lines.
  QLabel* homepage = MakeLabel(this, "lbl4", Message(69), kHomePageLabel);
  homepage->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // The limit is the label's own right edge, so the text cannot run into the link.
  FitText(*homepage, homepage->geometry().right());
  link_ = MakeLabel(this, "lblLinkHomePage", kHomePage, kLink);
  StyleAsLink(*link_);
  FitText(*link_, width());
  // A plain-text QLabel has no clicked signal, so the dialog watches its mouse events itself.
  link_->installEventFilter(this);
  auto* ok = new QPushButton(Message(70), this);
  ok->setObjectName("cmdOk");
  ok->setGeometry(scale(kOk));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  move(CentredOnScreen(*this));
}

// A left release on the link is consumed here; everything else, other buttons included, goes on to
// QDialog. The box stays open after the link is used.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == link_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    host_.OpenUrl(link_->text().toStdString());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  raise();
  activateWindow();
}

}  // namespace dbupdate::qt
