// Name rules the passes share: the temporary names of a field rebuild, the
// system-table test and the letter-case match that keeps renamed data and
// pairs the stored statements of two files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dao/model/objects.h"

namespace dbupdate::engine {

// The new field while a rebuild runs, and an old field an index still needs.
inline constexpr std::string_view kRebuildSuffix = "_DBU";
inline constexpr std::string_view kIndexedLeftoverSuffix = "_DBU_I";

inline bool IsSystemTable(int32_t attributes) { return (attributes & dao::dbSystemObject) != 0; }

// True for the names a field rebuild leaves behind.
bool IsTemporaryFieldName(std::string_view name);

// True when the names are equal once ASCII letter case is ignored, as the
// database itself compares identifiers.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The spelling of the member of names whose name equals name when letter
// case is ignored; none when there is no such member.
template <typename T>
std::optional<std::string> SpellingIgnoringCase(const dao::Collection<T>& names,
                                                std::string_view name) {
  for (const auto& member : names.Members()) {
    std::string spelling = member->Name();
    if (SameNameIgnoringCase(spelling, name)) return spelling;
  }
  return std::nullopt;
}

// The statement of statements of the same type whose name equals the
// statement's when letter case is ignored; null when there is none.
const dao::StoredStatement* Counterpart(const std::vector<dao::StoredStatement>& statements,
                                        const dao::StoredStatement& statement);

}  // namespace dbupdate::engine
