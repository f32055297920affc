// The nineteen change and pass counters of a run, in the order the control
// declares them, with the property name under which each is published.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace dbupdate {

enum class Counter : int {
  DeletedRelations,
  DeletedTables,
  DeletedFields,
  DeletedIndexes,
  AddedFields,
  AddedTables,
  AddedPrimaryKeysFields,
  AddedPrimaryKeys,
  AddedRelations,
  DeletedRegistersForNewReferentialIntegrityRules,
  AddedIndexesFields,
  AddedIndexes,
  DeletedRegistersForNullValuesInNewprimaryKeys,
  UpdatedFields,
  PassesOnPreviousTablesAndRelations,
  PassesOnPreviousTablesFields,
  PassesOnTables,
  PassesOnRelationsAndIndexes,
  AddedRelationsFields,
};

inline constexpr std::size_t kCounterCount = 19;

inline constexpr std::array<std::string_view, kCounterCount> kCounterNames = {
    "DeletedRelations",
    "DeletedTables",
    "DeletedFields",
    "DeletedIndexes",
    "AddedFields",
    "AddedTables",
    "AddedPrimaryKeysFields",
    "AddedPrimaryKeys",
    "AddedRelations",
    "DeletedRegistersForNewReferentialIntegrityRules",
    "AddedIndexesFields",
    "AddedIndexes",
    "DeletedRegistersForNullValuesInNewprimaryKeys",
    "UpdatedFields",
    "PassesOnPreviousTablesAndRelations",
    "PassesOnPreviousTablesFields",
    "PassesOnTables",
    "PassesOnRelationsAndIndexes",
    "AddedRelationsFields",
};

constexpr std::string_view CounterName(Counter c) {
  return kCounterNames[static_cast<std::size_t>(c)];
}

// What a run did to the objects of a file that the nineteen counters do
// not count: views, triggers, virtual tables, and the declarations of
// tables beyond their fields and indexes (CHECKs, generated columns,
// STRICT, WITHOUT ROWID, AUTOINCREMENT). Reset with the nineteen.
enum class ObjectCounter : int {
  DeletedViews,
  AddedViews,
  DeletedTriggers,
  AddedTriggers,
  DeletedVirtualTables,
  AddedVirtualTables,
  RecreatedVirtualTables,
  ChangedTableDeclarations,
};

inline constexpr std::size_t kObjectCounterCount = 8;

inline constexpr std::array<std::string_view, kObjectCounterCount> kObjectCounterNames = {
    "DeletedViews",           "AddedViews",
    "DeletedTriggers",        "AddedTriggers",
    "DeletedVirtualTables",   "AddedVirtualTables",
    "RecreatedVirtualTables", "ChangedTableDeclarations",
};

}  // namespace dbupdate
