/*
 * Tests names by suffix or with ASCII letter case folded, and pairs stored statements by type and
 * that folded name.
 */
#include "engine/names.h"

namespace dbupdate::engine {
namespace {

// Bytes outside A to Z come back unchanged, so accented letters must match exactly.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsTemporaryFieldName(std::string_view name) {
  // A name ending in _DBU_I does not end in _DBU, so both suffixes are tested.
  return name.ends_with(kRebuildSuffix) || name.ends_with(kIndexedLeftoverSuffix);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

const dao::StoredStatement* Counterpart(const std::vector<dao::StoredStatement>& statements,
                                        const dao::StoredStatement& statement) {
  for (const auto& other : statements) {
    if (other.type == statement.type && SameNameIgnoringCase(other.name, statement.name)) {
      return &other;
    }
  }
  return nullptr;
}

}  // namespace dbupdate::engine
