// The correspondence between SQLite declared types and the field types and
// sizes of the object model, both ways. Reading never fails: an unknown
// declared type falls back to SQLite's own affinity rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbupdate::dao {

struct FieldTypeInfo {
  int16_t type = 0;
  int32_t size = 0;
};

// Type and Size of a column declared as declared_type (any case, any blanks).
FieldTypeInfo TypeFromDeclared(std::string_view declared_type);

// How a column of that declared type (its words, unquoted) stores what it is given,
// by SQLite's affinity rules; INTEGER and NUMERIC store alike, so both give
// 'N'. 'T' text, 'R' real, 'B' as given.
char StorageOf(std::string_view type_words);

// The field of type words (see TypeWords) is a date field declared DATE.
bool IsDateOnly(std::string_view type_words);

// The declared type the layer writes; auto_increment chooses INTEGER over
// INT for dbLong, since only an INTEGER key column is the rowid alias.
// Throws 3259 for a type number the model does not know.
std::string DeclaredType(int16_t type, int32_t size, bool auto_increment);

// The Size a field of that type has whatever is asked (0 for text and binary,
// whose Size is their own).
int32_t FixedSize(int16_t type);

bool IsTextType(int16_t type);

}  // namespace dbupdate::dao
