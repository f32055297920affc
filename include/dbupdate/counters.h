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

}  // namespace dbupdate
