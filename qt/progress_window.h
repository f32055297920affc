// frmMensajeActualizaciónBase, the progress window of a run, as a Qt dialog:
// title line, progress line, a turning icon of three frames and a bar, laid
// out in the proportions of the original window, no title bar, centred on
// the screen when created. Shown modeless, or modally when it carries the
// run itself (RunOnFirstShow). Its parts are named lblTítulo, lblMensaje,
// img and pgb1. A bar position outside the bar's range throws Error 380.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <array>
#include <functional>

#include "dbupdate/host.h"

class QLabel;
class QProgressBar;

namespace dbupdate::qt {

class MensajeActualizacionBase : public QDialog, public ProgressWindow {
  Q_OBJECT

 public:
  explicit MensajeActualizacionBase(QWidget* parent = nullptr);

  void SetTitle(std::string_view title) override;
  std::string Text() const override;
  void SetText(std::string_view text) override;
  void SetIconFrame(int frame) override;
  void SetBarVisible(bool visible) override;
  void SetBarMaximum(int32_t maximum) override;
  void SetBarValue(int32_t value) override;
  void BringToFront() override;
  void MoveOffScreen() override;

  // Turns the icon one frame on its own, between two steps of the run, when
  // it has stood still for at least still_ms; the frames the run counts
  // are not touched. True when it turned.
  bool Spin(qint64 still_ms);
  // The frame the icon shows now (1 to 3; 0 before the first).
  int ShownFrame() const { return shown_frame_; }
  // The picture of a frame, as the icon shows it.
  const QPixmap& FramePicture(int frame) const { return frames_.at(frame - 1); }

  // Calls run once, from the event loop, right after the window is first
  // shown, then closes the window (unless run already did): the modal
  // display carries the run and ends with it.
  void RunOnFirstShow(std::function<void()> run);

 signals:
  // Any part of the window changed through the progress protocol.
  void Changed();
  // The icon turned on its own clock (Spin).
  void Turned();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowFrame(int frame);
  void StartPendingRun();

  QLabel* title_;
  QLabel* message_;
  QLabel* icon_;
  QProgressBar* bar_;
  std::array<QPixmap, 3> frames_;
  int shown_frame_ = 0;
  QElapsedTimer still_since_;
  std::function<void()> pending_run_;
};

}  // namespace dbupdate::qt
