// The decision about existing records that block a new primary key or a new
// relation: reads the caller's policy, asks or tells the user in message
// boxes, and says what the pass does next. It cannot fail on its own.
#pragma once

#include <string>
#include <utility>

#include "engine/control_link.h"

namespace dbupdate::engine {

enum class WrongValueOutcome { kDelete, kSkip, kAbort };

// The object that existing records block, with the names its texts use.
struct BlockedObject {
  enum class Kind { kPrimaryKey, kRelation };

  static BlockedObject PrimaryKey(std::string table) {
    return {Kind::kPrimaryKey, std::move(table), {}};
  }
  static BlockedObject Relation(std::string relation, std::string foreign_table) {
    return {Kind::kRelation, std::move(foreign_table), std::move(relation)};
  }

  Kind kind;
  std::string table;     // the key's table, or the relation's foreign table
  std::string relation;  // empty for a primary key
};

// The box texts of one blocked object in the current language.
struct WrongValueTexts {
  std::string question;
  std::string short_skip;
  std::string full_skip;
  std::string full_abort;
  std::string short_abort;
};

WrongValueTexts TextsFor(const BlockedObject& blocked);

// Applies RegisterDeletionForWrongValues: auto deletion gives Delete without a
// box; no create warns, sets left_out and gives Skip; abort warns and gives
// Abort; prompt asks (Yes, No, Cancel) and informs after No or Cancel. Every
// box is followed by the progress tick "#". left_out is never cleared here.
WrongValueOutcome DecidirBorradoDeRegistros(ControlLink& control, const BlockedObject& blocked,
                                            bool& left_out);

}  // namespace dbupdate::engine
