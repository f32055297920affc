/*
 * Settles what happens to records that block a new primary key or relation by turning each policy
 * into the button a user could have pressed, then acting on that button alone. TextsFor joins the
 * messages from catalogue pieces, AnswerOf supplies the button, and DecidirBorradoDeRegistros
 * shows the closing box, if there is one, and returns the outcome. No record is deleted here; only
 * the outcome and left_out go back to the caller.
 */
#include "engine/wrong_value_policy.h"

#include <cstdint>

#include "dbupdate/host.h"
#include "dbupdate/settings.h"
#include "messages/catalogue.h"
#include "messages/progress.h"

namespace dbupdate::engine {

namespace {

// A box of the decision, then the tick that keeps the progress icon moving.
int32_t ShowBox(Host& host, const std::string& text, int32_t style) {
  const int32_t pressed = host.MessageBox(text, style);
  ShowProgress("#");
  return pressed;
}

int32_t AnswerOf(int32_t policy, ControlLink& control, const WrongValueTexts& texts,
                 bool& left_out) {
  switch (policy) {
    case dbuAutoDeletion:
      return kMbResultYes;
    case dbuNoCreate:
      left_out = true;
      return kMbResultNo;
    case dbuAbortUpdate:
      return kMbResultCancel;
    default:
      return ShowBox(control.host(), texts.question, kMbYesNoCancel);
  }
}

}  // namespace

WrongValueTexts TextsFor(const BlockedObject& blocked) {
  const std::string& table = blocked.table;
  if (blocked.kind == BlockedObject::Kind::kPrimaryKey) {
    // The values follow the field order of WrongValueTexts, where full_abort stands before
    // short_abort; swapping two of them still compiles but shows the wrong message.
    return {
        GetMessage(26) + table + GetMessage(27),
        GetMessage(31),
        GetMessage(34) + table + GetMessage(35),
        GetMessage(33) + GetMessage(36) + table + ".",
        GetMessage(33),
    };
  }
  const std::string& relation = blocked.relation;
  return {
      GetMessage(28) + table + GetMessage(29) + relation + GetMessage(30),
      GetMessage(32),
      GetMessage(37) + relation + GetMessage(38) + table + GetMessage(39),
      GetMessage(33) + GetMessage(40) + relation + GetMessage(41) + table + GetMessage(39),
      GetMessage(33),
  };
}

WrongValueOutcome DecidirBorradoDeRegistros(ControlLink& control, const BlockedObject& blocked,
                                            bool& left_out) {
  const WrongValueTexts texts = TextsFor(blocked);
  // The policy cannot change during a run, so one reading serves the whole decision.
  const int32_t policy = control.RegisterDeletionForWrongValues();
  // Has to name the same three policies as the cases of AnswerOf. After a question the short text
  // is enough; without one the full text must also give the reason.
  const bool prompted = policy != dbuAutoDeletion && policy != dbuNoCreate &&
                        policy != dbuAbortUpdate;
  switch (AnswerOf(policy, control, texts, left_out)) {
    case kMbResultYes:
      return WrongValueOutcome::kDelete;
    case kMbResultNo:
      ShowBox(control.host(), prompted ? texts.short_skip : texts.full_skip,
              prompted ? kMbInformation : kMbExclamation);
      return WrongValueOutcome::kSkip;
    // Cancel arrives here, and so does any button value other than Yes or No, so an unexpected
    // answer never leads to a deletion.
    default:
      ShowBox(control.host(), prompted ? texts.short_abort : texts.full_abort,
              prompted ? kMbInformation : kMbExclamation);
      return WrongValueOutcome::kAbort;
  }
}

}  // namespace dbupdate::engine
