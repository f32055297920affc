/*
 * Asks one question through the host, with the pointer swapped meanwhile and the answer reduced to
 * a flag.
 */
#include "messages/pregunta_mantener.h"

#include "messages/catalogue.h"

namespace dbupdate {
namespace {

// Puts the saved pointer back however the question ends.
class PointerRestorer {
 public:
  PointerRestorer(Host& host, int32_t saved) : host_(host), saved_(saved) {}
  ~PointerRestorer() { host_.SetMousePointer(saved_); }
  PointerRestorer(const PointerRestorer&) = delete;
  PointerRestorer& operator=(const PointerRestorer&) = delete;

 private:
  Host& host_;
  int32_t saved_;
};

}  // namespace

void PreguntaMantener::Show() {
  const KeepOrDiscardTexts texts{GetMessage(80), GetMessage(81), GetMessage(82)};
  // Cleared before asking, so a host that throws leaves no earlier Discard behind.
  descartar_ = false;
  // The current pointer is read here, before the next line changes it.
  PointerRestorer restorer(host_, host_.MousePointer());
  host_.SetMousePointer(kPointerDefault);
  descartar_ = host_.AskKeepOrDiscard(texts) == KeepOrDiscardAnswer::kDiscard;
}

}  // namespace dbupdate
