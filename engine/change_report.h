// The declarations the change list shows for a field, an index, a relation
// and a table, read from the object model, and the entries the passes hand
// to their control. Reading a declaration never changes the database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dao/model/objects.h"
#include "dbupdate/changes.h"
#include "dbupdate/error.h"

namespace dbupdate::engine {

// "TEXT(50) NOT NULL DEFAULT 'x' CHECK (...)", as the model holds it.
std::string FieldDeclaration(dao::Field& field);
// "(a, b DESC) PRIMARY UNIQUE ..."
std::string IndexDeclaration(dao::Index& index);
// "Customers (Id) -> Orders (CustomerId) ..."
std::string RelationDeclaration(dao::Relation& relation);
// "(Id INTEGER, Name TEXT(50), ...)"
std::string TableDeclaration(dao::TableDef& table);

// What read() gives, or none when it fails: an entry never stops a pass.
template <typename Read>
auto ReadForReport(const Read& read) -> std::optional<decltype(read())> {
  try {
    return read();
  } catch (const Error&) {
    return std::nullopt;
  }
}

Change MakeChange(ChangeAction action, ChangeObject object, std::string table, std::string name,
                  std::optional<int64_t> count = std::nullopt);

}  // namespace dbupdate::engine
