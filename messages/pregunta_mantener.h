// The keep-or-discard question at the end of an incomplete run: asks it
// through the host with messages 80 to 82 in the current language, under the
// normal pointer, and records whether the user chose Discard. Raises nothing
// of its own; putting the backup back is the run's work.
#pragma once

#include "dbupdate/host.h"

namespace dbupdate {

class PreguntaMantener {
 public:
  explicit PreguntaMantener(Host& host) : host_(host) {}

  // Load, modal display and unload: Descartar starts False, the pointer is
  // the default one while the question is open and the saved one after it.
  // Closing the question any way but Discard leaves Descartar False (Keep).
  void Show();

  bool Descartar() const { return descartar_; }

 private:
  Host& host_;
  bool descartar_ = false;
};

}  // namespace dbupdate
